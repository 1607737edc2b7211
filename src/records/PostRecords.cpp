/*
 * Describes post records as one RecordKindSpec and supplies the file buttons that the shared
 * single window adds for this kind. Choosing a file fills two boxes: the source box and the 批文附件
 * field, whose path comes from AttachmentPath. Upload and open read those boxes again at the
 * click, so the boxes are the only state that passes between the buttons. Choosing alone copies
 * nothing.
 */
#include "records/PostRecords.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "records/PostAttachments.h"
#include "records/RecordFieldsPanel.h"
#include "records/SingleRecordWindow.h"

namespace lumetra {

namespace {
// Serves as column, control and label of the field and as the key for fields().edit(), so the
// field list below must keep an entry under this name.
const QString kAttachment = QStringLiteral("批文附件");

// 选择文件: the chosen file and the path it will have; a cancel changes nothing.
void ChooseAttachment(SingleRecordWindow& window, QLineEdit& chosen) {
    const QString file = Desktop::chooseOpenFile(&window, QStringLiteral("选择文件"), QString(), QString());
    if (file.isEmpty()) return;
    chosen.setText(file);
    RecordFieldsPanel& fields = window.fields();
    // The path takes the record number and 批文字号 as they read now; a later change to either leaves
    // it as it is until a file is chosen again.
    fields.edit(kAttachment)
        ->setText(AttachmentPath(file, fields.number(), fields.edit(QStringLiteral("批文字号"))->text()));
}
}  // namespace

const RecordKindSpec& postKind() {
    // Static, because the hub's opener for posts keeps a reference to this spec and uses it at
    // later presses.
    static const RecordKindSpec spec = [] {
        RecordKindSpec s;
        s.table = QStringLiteral("会员任职记录表");
        s.singleWindowName = QStringLiteral("PostRecordWindow");
        s.singleTitle = QStringLiteral("任职记录管理");
        s.headerNumberBox = QStringLiteral("编辑框_党员编号");
        s.historyCaption = QStringLiteral("任职记录");
        RecordField approver = recordField(QStringLiteral("批复单位"), QStringLiteral("批复单位"),
                                           QStringLiteral("任职批复单位"), false, RecordPicker::UsedValues);
        // ParseRecordTexts looks both columns up in fields for its message, so neither may be
        // dropped from the list while the period stands.
        s.periods = {{QStringLiteral("起始时间"), QStringLiteral("截止时间")}};
        s.fields = {recordField("起始时间", true, RecordPicker::Date),
                    recordField("截止时间", true, RecordPicker::Date),
                    recordField("任职单位"),
                    recordField("所任职务", true, RecordPicker::UsedValues),
                    recordField(QStringLiteral("批复时间"), QStringLiteral("批复时间"), QStringLiteral("任职批复时间"),
                                false, RecordPicker::Date),
                    approver,
                    recordField("批文字号"),
                    recordField(kAttachment, kAttachment, kAttachment, false, RecordPicker::None, false),
                    recordField("其他说明")};
        // Yearly form: in 2024 the stem is ZW2024, four digits follow, and the count runs over all
        // members' rows.
        s.singleNumbering = {false, QStringLiteral("ZW"), 4};
        // The file chosen for upload and the three file buttons work in every state.
        s.extraButtons = [](SingleRecordWindow& window, QBoxLayout& buttons) {
            const ControlBuilder make(&window, &buttons);
            buttons.addSpacing(16);
            buttons.addWidget(new QLabel(QStringLiteral("拟上传文件"), &window));
            QLineEdit* chosen = make.box(QStringLiteral("编辑框_拟上传文件"));
            chosen->setReadOnly(true);
            chosen->setMinimumWidth(160);
            QPushButton* choose = make.button(QStringLiteral("按钮_选择"), QStringLiteral("选择文件"));
            QPushButton* upload = make.button(QStringLiteral("按钮_上传"), QStringLiteral("上传文件"));
            QPushButton* open = make.button(QStringLiteral("按钮_打开文件"), QStringLiteral("打开文件"));
            QObject::connect(choose, &QPushButton::clicked, &window,
                             [&window, chosen] { ChooseAttachment(window, *chosen); });
            QObject::connect(upload, &QPushButton::clicked, &window, [&window, chosen] {
                // The target is whatever the field shows, so it may be a path from the shown
                // record and not from a fresh choice. With no file chosen the source text is empty
                // and the upload reports failure.
                const bool ok = UploadAttachment(chosen->text(), window.fields().edit(kAttachment)->text());
                prompter().information(&window, ok ? QStringLiteral("上传成功！") : QStringLiteral("上传失败！"));
            });
            QObject::connect(open, &QPushButton::clicked, &window,
                             [&window] { OpenAttachment(window.fields().edit(kAttachment)->text()); });
        };
        return s;
    }();
    return spec;
}

}  // namespace lumetra
