#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace lumetra {

class DataGrid;

// The recycle bin ("已删除会员"): the soft-deleted members, searched by one field, put back into
// the register or removed for good.
class DeletedMembersWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by the main window (not modal), centred on it.
    explicit DeletedMembersWindow(QWidget* owner = nullptr);

    DataGrid& grid() const { return *m_grid; }
    int queryMode() const { return m_queryMode; }

    // Mode 0: every deleted member; mode 1: those whose chosen field holds the stored keyword.
    void ListDeletedMembers();
    void RestoreDeletedMembers();
    void PurgeDeletedMembers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void searchByKeyword();

    int m_queryMode = 0;
    QString m_keyword;  // escaped for LIKE
    QComboBox* m_field = nullptr;
    QLineEdit* m_keywordBox = nullptr;
    DataGrid* m_grid = nullptr;
};

}  // namespace lumetra
