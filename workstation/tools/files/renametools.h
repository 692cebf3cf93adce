#pragma once

#include "renamewalk.h"

#include <QFileInfo>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The free-standing window for batch naming of the image and document files of a folder (and
// optionally of every folder below it) in place: fixed name length, prefix and running code,
// search and replace, character extraction and the case of the suffix. A failed rename asks
// whether to skip the file or stop; every run ends with "完成".
class RenameTools : public QWidget
{
    Q_OBJECT

public:
    explicit RenameTools(QWidget *parent = nullptr);

    QString folder() const { return m_folder; }

    void fixFileName(const QFileInfo &folder);
    void addPrefix(const QFileInfo &folder);
    void replaceName(const QFileInfo &folder);
    void cutFileName(const QFileInfo &folder);
    void replaceSuffix(const QFileInfo &folder);

private slots:
    void on_btn_folder_select_clicked();
    void on_btn_start_clicked();
    void on_btn_add_prefix_clicked();
    void on_btn_search_replace_clicked();
    void on_btn_cut_clicked();
    void on_btn_replace_suffix_clicked();

private:
    void buildForm();
    // A run needs a chosen folder and name fields free of the characters names cannot hold.
    bool runRefused(const QStringList &nameFields);
    void runPass(RenameWalk::Pass pass, const QFileInfo &folder);
    void finishRun();

    QString m_folder;
    // What the last run's start finished of a killed run, or could not record.
    QString m_notes;
    // The parameters of the current run, copied from the form when it starts.
    RenameWalk::Job m_job;

    QPushButton *btn_folder_select;
    QLineEdit *edit_folder;
    QSpinBox *spinBox_fix_len;
    QComboBox *combox_prefix;
    QLineEdit *edit_join_symbol;
    QLineEdit *edit_suffix;
    QButtonGroup *buttonGroup_namecode;
    QFrame *frame_rename_code;
    QSpinBox *spinBox_startCode;
    QSpinBox *spinBox_code_len;
    QCheckBox *checkBox_increasCode;
    QLineEdit *edit_search;
    QLineEdit *edit_replaceAs;
    QSpinBox *spinBox_start_pos;
    QSpinBox *spinBox_cut_len;
    QButtonGroup *buttonGroup_cutfrom;
    QButtonGroup *buttonGroup_suffix;
    QCheckBox *checkBox_subfolder;
};
