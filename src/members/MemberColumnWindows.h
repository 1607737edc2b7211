#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace lumetra {

class RefillingComboBox;

// The two lists of a column picker, with the selected row of each (-1: none).
struct PickerLists {
    QStringList available;
    QStringList chosen;
    int availableRow = -1;
    int chosenRow = -1;
};

// ">>>" and "<<<": the selected entry goes to the end of the other list unless that list holds
// its text; then a list of more than one entry selects its first. False when nothing moved.
bool pickerMoveRight(PickerLists& lists);
bool pickerMoveLeft(PickerLists& lists);
// "全选": every available entry appended to the chosen ones, in order.
void pickerChooseAll(PickerLists& lists);
// "上移" / "下移" on the chosen list; the entry stays selected. False when it cannot move.
bool pickerMoveUp(PickerLists& lists);
bool pickerMoveDown(PickerLists& lists);

// The columns of 会员信息表 in table order, less those named.
QStringList memberColumnsExcept(const QStringList& left);

// Two lists (列表框 in 分组框5 and 分组框6) and the six buttons between them.
class ColumnPicker : public QWidget {
    Q_OBJECT
public:
    ColumnPicker(const QString& availableName, const QString& chosenName, QWidget* parent = nullptr);
    PickerLists lists() const;
    void setLists(const PickerLists& lists);
    QGroupBox* availableBox() const { return m_availableBox; }
    QGroupBox* chosenBox() const { return m_chosenBox; }
    // "全选" makes the chosen list the available entries alone instead of adding them.
    void setChooseAllReplaces(bool replaces) { m_chooseAllReplaces = replaces; }

signals:
    // After a button changed the lists: ">>>", "<<<", "全选", "上移", "下移" or "清空".
    void changed(const QString& button);

private:
    void apply(const QString& button, bool (*step)(PickerLists&));

    QGroupBox* m_availableBox;
    QGroupBox* m_chosenBox;
    QListWidget* m_available;
    QListWidget* m_chosen;
    bool m_chooseAllReplaces = false;
};

// 自定义花名册信息: the roster's columns, starting from the hub's, printed through the list
// report with the hub's last list.
class RosterFieldPickerWindow : public QDialog {
    Q_OBJECT
public:
    explicit RosterFieldPickerWindow(QWidget* parent = nullptr);
    ColumnPicker* picker() const { return m_picker; }
    void BuildCustomRoster();

private:
    void refreshCaptions(bool opening, const QString& button);
    ColumnPicker* m_picker;
};

// 表单显示项目配置: the columns each category tab of the hub shows, in section 表单项目.
class HubColumnConfigWindow : public QDialog {
    Q_OBJECT
public:
    // hubTabs: the hub's tab captions in tab order, asked for whenever the drop-down opens.
    explicit HubColumnConfigWindow(std::function<QStringList()> hubTabs, std::function<void()> refreshHub,
                                   QWidget* parent = nullptr);
    ColumnPicker* picker() const { return m_picker; }
    void LoadHubColumnConfig();
    void SaveHubColumnConfig();

private:
    void refreshCaption();
    std::function<QStringList()> m_hubTabs;
    std::function<void()> m_refreshHub;
    RefillingComboBox* m_tab;
    ColumnPicker* m_picker;
};

}  // namespace lumetra
