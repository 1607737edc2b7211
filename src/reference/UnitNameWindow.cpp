/*
 * Edits the stored unit name in a single box, saved by the button or by Enter. The constructor
 * loads the name, and the loaded text is what a save compares with to turn away an unchanged name.
 * A successful save goes to the database first, then to the application context, then out as a
 * signal.
 */
#include "reference/UnitNameWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "reference/UnitName.h"

namespace lumetra {

UnitNameWindow::UnitNameWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UnitNameWindow"));
    setWindowTitle(QStringLiteral("使用单位设置"));
    resize(367, 148);
    const ControlBuilder make(this);
    m_name = make.box(QStringLiteral("编辑框_使用单位"));
    auto* ok = make.button(QStringLiteral("按钮_确定"), QStringLiteral("确定"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("使用单位"), this));
    row->addWidget(m_name, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(ok, 0, Qt::AlignRight);
    layout->addStretch(1);
    connect(ok, &QPushButton::clicked, this, &UnitNameWindow::SaveUnitName);
    // Enter in the one box saves; no button is a default button, so it saves once.
    connect(m_name, &QLineEdit::returnPressed, this, &UnitNameWindow::SaveUnitName);
    LoadUnitName();
}

void UnitNameWindow::LoadUnitName() {
    // ReadUnitName gives an empty text both for an empty table and for a failed read, so the box
    // looks the same in either case.
    m_loaded = ReadUnitName(*appContext().sharedConnection);
    m_name->setText(m_loaded);
}

void UnitNameWindow::SaveUnitName() {
    // Taken as typed, without trimming, so an added blank counts as a change.
    const QString name = m_name->text();
    if (name.isEmpty()) {
        prompter().information(this, QStringLiteral("请填写单位名称！"));
        return;
    }
    if (name == m_loaded) {
        prompter().information(this, QStringLiteral("当前内容未曾修改过，不必保存！"));
        return;
    }
    if (!WriteUnitName(*appContext().sharedConnection, name)) {
        prompter().information(this, QStringLiteral("信息保存失败！"));
        return;
    }
    // Set before the signal, so a slot that reads the name from the context finds the new one.
    appContext().unitName = name;
    emit changeNotifier().unitNameChanged();
}

}  // namespace lumetra
