/*
 * Takes one date and one cause of death and writes them, together with a fixed register status, to
 * every member number given at construction. The constructor builds the form and ties the OK
 * button to the registration step. That step checks the date, saves through the shared connection,
 * announces the changed members and only then closes the dialog. A refused date or a failed save
 * leaves the window open with its input.
 */
#include "members/DeathRegistrationWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "members/MemberTable.h"
#include "platform/Clock.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Prompter.h"

namespace lumetra {

DeathRegistrationWindow::DeathRegistrationWindow(const QStringList& memberNumbers, QWidget* parent)
    : QDialog(parent), m_members(memberNumbers) {
    setObjectName(QStringLiteral("DeathRegistrationWindow"));
    setWindowTitle(QStringLiteral("亡故登记"));
    resize(360, 150);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_date = new DateField(QStringLiteral("亡故时间"), QStringLiteral("亡故时间"), this);
    // Starts at today, 00:00, so the field already holds a valid date before anything is typed.
    m_date->setText(LongDateText(QDateTime(Clock::today(), QTime(0, 0))));
    form->addRow(QStringLiteral("亡故时间"), m_date);
    m_cause = ControlBuilder(this, form).box(QStringLiteral("编辑框_亡故原因"), QStringLiteral("亡故原因"));
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch(1);
    QPushButton* ok = ControlBuilder(this, buttons).button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));
    connect(ok, &QPushButton::clicked, this, &DeathRegistrationWindow::RegisterDeaths);
}

void DeathRegistrationWindow::RegisterDeaths() {
    QDateTime died;
    if (!m_date->readOrRefuse(this, died)) return;
    Connection* c = appContext().sharedConnection;
    // One call writes the three columns for all members; the null test comes first because
    // MemberTable needs a connection to refer to.
    if (!c || !MemberTable(*c).setColumns(m_members, {{QStringLiteral("亡故时间"), died},
                                                      {QStringLiteral("亡故原因"), m_cause->text()},
                                                      {QStringLiteral("在册状态"), QStringLiteral("亡故")}})) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    // Sent only after the save has succeeded, so a listener that reloads finds the new values.
    emit changeNotifier().membersChanged(m_members);
    accept();
}

}  // namespace lumetra
