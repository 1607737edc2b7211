/*
 * Lays out the chart kind buttons, the unit label and the chart panel, and colours the rows of a
 * statistics grid. A click is only passed on as kindClicked; the panel is not changed here, so a
 * listener has to read chosenKind and fill the panel itself.
 */
#include "platform/ui/ChartArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/ControlBuilder.h"
#include "platform/ui/DataGrid.h"

namespace lumetra {

ChartArea::ChartArea(QWidget* parent, const QString& unitText) : QGroupBox(parent) {
    setObjectName(QStringLiteral("分组框3"));
    auto* layout = new QVBoxLayout(this);
    QGroupBox* kinds = ControlBuilder(this).group(QStringLiteral("分组框4"));
    auto* kindRow = new QHBoxLayout(kinds);
    // The buttons exclude one another because they share the parent kinds. Connecting clicked
    // rather than toggled means that setChecked below, or later from code, emits no kindClicked.
    const auto radio = [this, kinds, kindRow](const QString& name, const QString& caption) {
        auto* r = new QRadioButton(caption, kinds);
        r->setObjectName(name);
        kindRow->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &ChartArea::kindClicked);
        return r;
    };
    m_bar = radio(QStringLiteral("单选框_柱状图"), QStringLiteral("柱状图"));
    m_pie = radio(QStringLiteral("单选框_饼形图"), QStringLiteral("饼形图"));
    m_line = radio(QStringLiteral("单选框_曲线图"), QStringLiteral("曲线图"));
    m_bar->setChecked(true);
    kindRow->addStretch(1);
    m_unit = ControlBuilder(kinds, kindRow).label(QStringLiteral("标签_货币单位"), unitText);
    layout->addWidget(kinds);
    QGroupBox* frame = ControlBuilder(this).group(QStringLiteral("分组框5"));
    m_charts = new ChartPanel(frame);
    (new QVBoxLayout(frame))->addWidget(m_charts);
    layout->addWidget(frame, 1);
}

std::optional<ChartKind> ChartArea::chosenKind() const {
    if (m_bar->isChecked()) return ChartKind::Bar;
    if (m_pie->isChecked()) return ChartKind::Pie;
    if (m_line->isChecked()) return ChartKind::Line;
    return std::nullopt;
}

// Call it once the rows are in: the total row is located from rowCount at that moment.
void paintStatisticsRows(DataGrid& grid) {
    grid.setAlternateRowColors(Qt::white, QColor(192, 192, 192));
    grid.setRowColor(grid.rowCount() - 1, QColor(128, 128, 0));
    grid.setCursorCell(1, 0);
}

}  // namespace lumetra
