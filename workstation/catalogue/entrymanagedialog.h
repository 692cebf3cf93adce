#pragma once

#include <QDialog>

class EntryDataTableWidget;
class QListView;
class QMenu;
class QModelIndex;
class QStandardItemModel;

// The entry library page (third page of the management window): the libraries on the left, with
// create, rename, delete and refresh in the list's context menu, and the data pane of the library
// clicked last on the right. Deleting a library drops its data tables and column copies in one
// transaction; the template it was made from stays.
class EntryManageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EntryManageDialog(QWidget *parent = nullptr);

    // The list's items hold the library key under this role.
    static constexpr int entryIdRole = Qt::UserRole + 1;

    void loadEntryList();
    void deleteEntry(const QModelIndex &index);

    // The context menu, rebuilt on every request; its entries run from the event loop.
    QMenu *contextMenu() const { return m_menu; }
    EntryDataTableWidget *dataPane() const { return m_pane; }
    qint64 currentEntryId() const { return m_currentEntryId; }

public slots:
    void do_listview_clicked(const QModelIndex &index);
    void do_listview_menu_requested(const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void runOptDialog(int mode, qint64 entryId);

    QListView *listView_entryName = nullptr;
    QStandardItemModel *m_model = nullptr; // parented to the list view
    EntryDataTableWidget *m_pane = nullptr; // owned by the splitter
    QMenu *m_menu = nullptr;
    qint64 m_currentEntryId = -1; // none shown yet
};
