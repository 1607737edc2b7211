#pragma once

#include <QWidget>

#include "members/MemberHubActions.h"
#include "members/MemberListQuery.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetra {

class DateField;

class DataGrid;
class MemberHubSidePanel;
struct HubSearch;

// The member hub ("会员管理"): members by organisation, category tab, state, searches and the
// operator's scope, the current member's side panel, and the buttons of the navigation tab.
class MemberHubWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window owned by the main window (not modal).
    explicit MemberHubWindow(const HubOpenerTable& openers, QWidget* parent = nullptr);
    const HubOpenerTable& openers() const { return m_openers; }
    ~MemberHubWindow() override;

    DataGrid& memberGrid() const { return *m_grid; }
    MemberHubSidePanel& sidePanel() const { return *m_side; }
    int currentTab() const;

    // Builds the list of the tab with every filter and search in force, runs it and fills the grid.
    void LoadMemberList(int tabIndex);
    // Makes the member of a data row current and shows the side panel.
    void SelectCurrentMember(int row);

    // Window state (read by tests and the actions).
    int queryMode() const { return m_queryMode; }
    QString sortDirection() const { return m_sortDirection; }

public slots:
    // Reloads the current tab's list with all its filters and search.
    void RefreshMemberHub();
    // Refills the organisation tree (after an organisation was changed or deleted).
    void RebuildHubOrgTree();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const HubOpenerTable& m_openers;
    QWidget* buildNavigation();
    QGroupBox* buildQueryPanel();
    QGroupBox* buildLeftPanel();
    QWidget* buildListArea();
    void buildPopupMenu();

    void RebuildCategoryTabs();
    void ApplyOrganisationFilter(QTreeWidgetItem* item);
    void SetSortDirection();
    void toggleLeftPanel();
    void toggleKeywordGroups();
    void runSearch(const HubSearch& search);
    void gridMouseReleased(int row, Qt::MouseButton button);
    void runAction(const QString& control);
    MemberListFilter listFilter(int tabIndex) const;

    // Window state
    int m_queryMode = 0;
    int m_keywordConditionCount = 0;
    QString m_searchKeywords[3];
    QString m_sortDirection;
    int m_rememberedCursorRow = 1;
    bool m_leftPanelCollapsed = false;
    bool m_reloadPending = false;  // a change of members was told and the list not loaded since

    QTabWidget* m_navigation = nullptr;
    QGroupBox* m_queryPanel = nullptr;
    QComboBox* m_sortOrder = nullptr;
    QComboBox* m_sortField = nullptr;
    QComboBox* m_dateKind = nullptr;
    DateField* m_periodStart = nullptr;
    DateField* m_periodEnd = nullptr;
    QGroupBox* m_keywordGroups[3] = {};
    QComboBox* m_fields[3] = {};
    QComboBox* m_syntax[3] = {};
    QLineEdit* m_keywords[3] = {};
    QPushButton* m_keywordToggle = nullptr;
    QGroupBox* m_leftPanel = nullptr;
    QWidget* m_leftBody = nullptr;
    QPushButton* m_leftToggle = nullptr;
    QTreeWidget* m_tree = nullptr;
    QComboBox* m_state = nullptr;
    QComboBox* m_categoryMode = nullptr;
    QTabBar* m_tabs = nullptr;
    DataGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    MemberHubSidePanel* m_side = nullptr;
    QMenu* m_popup = nullptr;
};

}  // namespace lumetra
