/*
 * Dialog that writes one set of field values for all ticked members. The record kind's description
 * supplies the titles, fields, extra buttons and closing message, and is held by reference, so it
 * has to outlive the window. Saving goes from texts to the required check, to parsing, to the
 * store, and the first step that fails shows its message and returns.
 */
#include "records/BatchRecordWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ApplicationContext.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Prompter.h"
#include "records/RecordFieldsPanel.h"

namespace lumetra {

BatchRecordWindow::BatchRecordWindow(const RecordKindSpec& spec, Connection& connection, QWidget* parent)
    : QDialog(parent), m_spec(spec), m_store(connection, spec) {
    setObjectName(spec.batchWindowName);
    setWindowTitle(spec.batchTitle);
    // The height follows the number of fields: seven give 80 + 34 * 7 = 318.
    resize(520, 80 + 34 * static_cast<int>(spec.fields.size()));

    m_fields = new RecordFieldsPanel(spec, m_store, false, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (spec.batchButtons) spec.batchButtons(*this, *buttons);
    m_save = ControlBuilder(this, buttons).button(QStringLiteral("按钮_保存"), QStringLiteral("保存"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fields);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, &BatchRecordWindow::SaveRecordBatch);
}

void BatchRecordWindow::SaveRecordBatch() {
    const RecordTexts texts = m_fields->texts();
    if (HasMissingRequiredField(m_spec, texts)) {
        prompter().information(this, QStringLiteral("标红的信息必须录入，请录入后再保存！"));
        return;
    }
    const ParsedRecord parsed = ParseRecordTexts(m_spec, texts);
    if (!parsed.ok()) {
        prompter().information(this, parsed.error);
        return;
    }
    // The ticked members are read at the moment of saving, not when the window was built.
    const WriteResult saved = m_store.addBatch(appContext().tickedMemberNumbers, parsed.values);
    if (!saved) {
        prompter().information(this, saved.failureMessage(QStringLiteral("信息保存失败！")));
        return;
    }
    prompter().information(this, m_spec.batchDoneMessage);
    accept();
}

}  // namespace lumetra
