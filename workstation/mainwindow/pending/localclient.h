#pragma once

#include "scanrequest.h"

#include <QObject>

// Stands in for the scan client until the folder workspace's own lands: sends nothing.
class LocalClient : public QObject
{
    Q_OBJECT
public:
    explicit LocalClient(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    void startScan(stScannerOpt) {}

signals:
    void sigScanFinished(int kind, int count, int status);
};
