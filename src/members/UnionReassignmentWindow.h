#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QProgressBar;

namespace lumetra {

// "会员所属工会调整": every given member moved to one union organisation (所属工会).
class UnionReassignmentWindow : public QDialog {
    Q_OBJECT
public:
    explicit UnionReassignmentWindow(const QStringList& memberNumbers, QWidget* parent = nullptr);

    void ReassignMembersUnion();

private:
    QStringList m_members;
    QLineEdit* m_target = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace lumetra
