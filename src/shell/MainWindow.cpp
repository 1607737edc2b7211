/*
 * Builds the main window, takes the program through its start and runs the menu entries. The
 * constructor registers the shell's own entries before it builds the menus, because an entry
 * without an opener at that moment is disabled. startUp then publishes the window's connection and
 * recordset in the application context, connects, checks the schema and runs the start-up windows;
 * the window is ready only if it returns true. Menu items and picture buttons both go through
 * triggerEntry, which keeps modeless windows in m_open so that they can be raised again, closed
 * with the main window and deleted by the destructor.
 */
#include "shell/MainWindow.h"

#include <QCloseEvent>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "core/ApplicationContext.h"
#include "core/ChangeNotifier.h"
#include "core/DatabaseSession.h"
#include "core/Rights.h"
#include "core/ui/RightsGate.h"
#include "platform/InstallSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/AboutWindow.h"
#include "shell/ConnectingNoticeWindow.h"
#include "shell/MainMenu.h"
#include "shell/SchemaUpgrade.h"
#include "shell/Settings.h"
#include "shell/StartUp.h"

namespace lumetra {

namespace {
// 图片框1: the background picture, filling the box.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent) : QWidget(parent) {}
    void setPicture(const QPixmap& p) {
        m_picture = p;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The pixmap is null until startUp sets it, and stays so if the file cannot be loaded; the
        // plain colour then fills the box.
        if (m_picture.isNull())
            p.fillRect(rect(), QColor(0x2d, 0x5b, 0x8c));
        else
            p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

// A picture button: the picture alone, and under the mouse a frame along the picture's own
// rounded edge rather than the button's square.
class PictureButton : public QToolButton {
public:
    explicit PictureButton(QWidget* parent) : QToolButton(parent) { setAttribute(Qt::WA_Hover); }
    void setPicture(const QString& file) {
        setIcon(QIcon(file));
        const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
        // Starts from an empty rectangle so that an earlier picture does not widen the new bounds.
        // Each pixel with alpha above 128 extends it; fainter ones, such as a soft shadow, do not
        // count. An image that fails to load leaves it empty.
        m_picture = QRect();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) m_picture |= QRect(x, y, 1, 1);
        m_imageSize = image.size();
    }
    // Where the picture's opaque part stands in the button.
    QRectF pictureRect() const {
        const QRectF drawn((width() - iconSize().width()) / 2.0, (height() - iconSize().height()) / 2.0,
                           iconSize().width(), iconSize().height());
        // With no opaque part known, the whole icon area stands in for it.
        if (m_picture.isEmpty() || m_imageSize.isEmpty()) return drawn;
        // Converts image pixels to button pixels. With a 392 pixel wide image and a 196 pixel icon
        // in a 200 pixel button, sx is 0.5 and the icon starts at 2, so an opaque part starting at
        // pixel 40 begins at 2 + 20 = 22.
        const double sx = drawn.width() / m_imageSize.width(), sy = drawn.height() / m_imageSize.height();
        return QRectF(drawn.left() + m_picture.left() * sx, drawn.top() + m_picture.top() * sy, m_picture.width() * sx,
                      m_picture.height() * sy);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QToolButton::enterEvent(event);
        // The hover frame depends on underMouse(), so entering and leaving both ask for a repaint.
        update();
    }
    void leaveEvent(QEvent* event) override {
        QToolButton::leaveEvent(event);
        update();
    }
    // Does not call the base class, so the style draws no button background or border.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect drawn((width() - iconSize().width()) / 2, (height() - iconSize().height()) / 2, iconSize().width(),
                          iconSize().height());
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        // The picture moves one pixel right and down while the button is pressed, the only sign of
        // the press.
        icon().paint(&p, drawn.translated(isDown() ? QPoint(1, 1) : QPoint()), Qt::AlignCenter, mode);
        if (isEnabled() && underMouse()) {
            const QRectF frame = pictureRect().adjusted(-2, -2, 2, 2);
            // A tenth of the shorter side: a frame of 180 by 150 gets corners of radius 15.
            const double radius = std::min(frame.width(), frame.height()) * 0.1;
            p.setPen(QPen(QColor(255, 255, 255, 220), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame, radius, radius);
        }
    }

private:
    QRect m_picture;  // opaque part of the image, in its own pixels
    QSize m_imageSize;
};

// These names must equal the item keys of the picture buttons in mainMenuEntries(); buildMenus
// finds each button by its object name.
const char* const kButtonNames[3] = {"图形按钮1", "图形按钮2", "图形按钮3"};

// The shell's own entries, where the program has not given them another opener.
void registerShellEntries(EntryTable& entries) {
    // The openers below return null, which tells triggerEntry that there is no modeless window to
    // keep.
    const auto keep = [&entries](const QString& item, EntryOpener a) {
        if (!entries.has(item)) entries.set(item, std::move(a));
    };
    keep(QStringLiteral("重新连接数据库"), [](QWidget* main) -> QWidget* {
        if (auto* w = qobject_cast<MainWindow*>(main)) w->ReconnectFromMenu();
        return nullptr;
    });
    keep(QStringLiteral("退出程序"), [](QWidget* w) -> QWidget* {
        if (prompter().question(w, QStringLiteral("确定要退出程序么？"))) Desktop::exitProgram(0);
        return nullptr;
    });
    keep(QStringLiteral("关于程序"), [](QWidget* w) -> QWidget* {
        AboutWindow about(w);
        Desktop::runModal(about);
        return nullptr;
    });
    keep(QStringLiteral("操作说明"), [](QWidget*) -> QWidget* {
        // Only web addresses are handed to the desktop.
        const QUrl url(InstallSettings::helpAddress().trimmed());
        // An empty address or one with another scheme, such as file, does nothing and gives no
        // message.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            Desktop::openDocument(url.toString());
        return nullptr;
    });
}
}  // namespace

MainWindow::MainWindow(EntryTable& entries, QWidget* parent) : QMainWindow(parent), m_entries(entries) {
    setObjectName(QStringLiteral("MainWindow"));
    resize(943, 502);
    auto* picture = new PictureBox(this);
    picture->setObjectName(QStringLiteral("图片框1"));
    m_picture = picture;
    setCentralWidget(picture);

    m_title = new QLabel(picture);
    m_title->setObjectName(QStringLiteral("透明标签1"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TranslucentBackground);
    QFont f = m_title->font();
    f.setPointSize(26);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_title->setGeometry(0, 8, width(), 56);

    for (int i = 0; i < 3; ++i) {
        auto* b = new PictureButton(picture);
        b->setObjectName(QString::fromUtf8(kButtonNames[i]));
        b->setFixedSize(200, 200);
        // Leaves 2 pixels on each side of the icon, as much as the hover frame is widened beyond
        // the picture.
        b->setIconSize(QSize(196, 196));
        b->setPicture(ProgramFolder::file(QStringLiteral("img/button%1.png").arg(i + 1)));
        m_buttons[i] = b;
    }

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条1"));
    m_userPart = new QLabel(this);
    m_userPart->setObjectName(QStringLiteral("状态条1_0"));
    m_userPart->setFixedWidth(200);
    m_unitPart = new QLabel(this);
    m_unitPart->setObjectName(QStringLiteral("状态条1_1"));
    m_unitPart->setFixedWidth(200);
    bar->addWidget(m_userPart);
    bar->addWidget(m_unitPart);

    // Must come before buildMenus, which enables only entries that have an opener by then.
    registerShellEntries(m_entries);
    connect(&changeNotifier(), &ChangeNotifier::unitNameChanged, this, &MainWindow::showUnitName);
    buildMenus();
}

void MainWindow::buildMenus() {
    QHash<QString, QMenu*> menus;
    for (const MainMenuEntry& e : mainMenuEntries()) {
        // Availability is looked up under the alias, so 会员信息管理 is enabled when 图形按钮1 has an
        // opener. It is decided once here; an opener set later does not enable the item.
        const bool available = m_entries.has(entryAlias(e.item));
        if (e.menu.isEmpty()) {
            for (QToolButton* b : m_buttons)
                if (b->objectName() == e.item) {
                    b->setEnabled(available);
                    connect(b, &QToolButton::clicked, this, [this, item = e.item] { triggerEntry(item); });
                }
            continue;
        }
        // The first access inserts a null pointer, and the reference lets the new menu be stored
        // in its place. Later rows with the same caption reuse that menu.
        QMenu*& menu = menus[e.menu];
        if (!menu) {
            menu = menuBar()->addMenu(e.menu);
            menu->setObjectName(e.menu);
        }
        QAction* a = menu->addAction(e.item);
        a->setObjectName(e.item);
        a->setEnabled(available);
        connect(a, &QAction::triggered, this, [this, item = e.item] { triggerEntry(item); });
    }
}

void MainWindow::triggerEntry(const QString& item) {
    // The guard, the opener and the m_open entry all go by this key, so a menu item and the
    // picture button it stands for share one right and one window.
    const QString key = entryAlias(item);
    for (const MainMenuEntry& e : mainMenuEntries()) {
        if (e.item != key) continue;
        // Checked before the look at open windows, so an operator without the right cannot bring
        // an existing window forward either.
        if (!e.right.isEmpty() && !CheckRight(this, e.right, e.refusal)) return;
        // The QPointer turns null when the window is deleted, and a new one is then opened. A
        // window that was only hidden is shown again.
        if (QWidget* open = m_open.value(key)) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
        const EntryOpener action = m_entries.opener(key);
        if (!action) return;
        // A null result means the opener has done its work, for example with a modal window, and
        // nothing is tracked.
        if (QWidget* window = action(this)) {
            // setParent() hides the window and resets its flags, so detaching comes before placing
            // and showing it.
            makeOwnTopLevel(*window);
            m_open.insert(key, window);
            placeOverParent(*window, this);
            window->show();
        }
        return;
    }
}

void MainWindow::makeOwnTopLevel(QWidget& window) {
    // A window with a parent is transient for it: the window manager keeps it above the main
    // window and minimises the two together. A modeless window is a top-level window of its own
    // (its own task-bar entry, raised and minimised apart); the main window still closes and
    // deletes it.
    if (window.parentWidget() != this || !window.isWindow()) return;
    // Without a parent, Qt no longer deletes the window along with this one. The m_open entry made
    // in triggerEntry is what lets closeEvent and the destructor reach it.
    window.setParent(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // If the main window stays open, its modeless windows do too.
    if (!event->isAccepted()) return;
    for (const QPointer<QWidget>& window : std::as_const(m_open))
        if (window) window->close();
}

// Renews only the connection; the logged-in operator stays. The old connection is closed first,
// and the shared pointer is set to this window's own connection again.
void MainWindow::ReconnectFromMenu() {
    ApplicationContext& ctx = appContext();
    m_connection.close();
    ctx.sharedConnection = &m_connection;
    prompter().information(this, ReconnectDatabase(m_connection)
                                     ? QStringLiteral("数据库连接成功，可继续使用软件！")
                                     : QStringLiteral("数据库连接失败，请确认数据库有关配置！"));
}

MainWindow::~MainWindow() {
    // The windows go first, while m_connection and m_recordset still exist for their destructors.
    // Deleting the null pointer of a window already gone does nothing.
    for (const QPointer<QWidget>& window : std::as_const(m_open)) delete window.data();
    ApplicationContext& ctx = appContext();
    // Cleared only while they point at this window's members, which are about to be destroyed; a
    // pointer set to something else is left alone.
    if (ctx.sharedConnection == &m_connection) ctx.sharedConnection = nullptr;
    if (ctx.sharedRecordset == &m_recordset) ctx.sharedRecordset = nullptr;
}

bool MainWindow::startUp() {
    ApplicationContext& ctx = appContext();
    // Both must be set before the start-up windows run, because LoginWindow dereferences them
    // without a check.
    ctx.sharedConnection = &m_connection;
    ctx.sharedRecordset = &m_recordset;
    ctx.memberTableList = memberTableNames();
    ctx.permissionCatalogue = permissionNames().join(QLatin1Char('/'));

    // Without its key the program can neither read nor keep its settings; a new key would make
    // the stored ones unreadable for good.
    if (const QString problem = InstallSettings::installationKeyProblem(); !problem.isEmpty()) {
        prompter().information(nullptr, problem);
        return false;
    }
    bool connected = false;
    const QString settingsPath = Settings::sysdataPath();
    // Without the file no connection is tried, and the start-up windows are told that there is
    // none.
    if (QFile::exists(settingsPath)) {
        // The notice lives only in this block, so it is gone before the schema check or a start-up
        // window shows anything.
        ConnectingNoticeWindow notice;
        notice.showNow();
        const QString section = QStringLiteral("数据库信息");
        ctx.databaseServer = Settings::readSecret(settingsPath, section, QStringLiteral("服务器地址"));
        ctx.databasePassword = Settings::readSecret(settingsPath, section, QStringLiteral("数据库密码"));
        ctx.databaseUser = Settings::readSecret(settingsPath, section, QStringLiteral("数据库用户名"));
        // An empty server address, whether missing from the file or unreadable without the key,
        // skips the attempt.
        connected = !ctx.databaseServer.isEmpty() && ReconnectDatabase(m_connection);
    }
    connected = connected && PrepareDatabaseSchema(nullptr, m_connection);
    // Runs even when not connected.
    if (!RunStartUpWindows(this, connected)) return false;

    // The password stays out of the connection text; prints use the program's own connection.
    ctx.reportConnectionString = QStringLiteral("Data Source=") + ctx.databaseServer +
                                 QStringLiteral(";Initial Catalog=") + mainDatabaseName() +
                                 QStringLiteral(";User ID=") + ctx.databaseUser + QLatin1Char(';');
    // The cast holds because the constructor stores a PictureBox here; the member is a plain
    // QWidget pointer since that class is known only in this file.
    static_cast<PictureBox*>(m_picture)->setPicture(QPixmap(ProgramFolder::file(QStringLiteral("img/background.png"))));
    LayoutMainWindow();
    // Needs the current user, so it comes after the start-up windows have returned.
    showUnitAndOperator();
    LoadReceiptSettings();
    LoadPrintSettings();
    return true;
}

void MainWindow::showUnitName() {
    const ApplicationContext& ctx = appContext();
    m_title->setText(ctx.unitName + QStringLiteral("Lumetra"));
    setWindowTitle(ctx.unitName + QStringLiteral("Lumetra V1.40"));
}

// After an admin login the first part reads 当前用户：admin【GL0001】.
void MainWindow::showUnitAndOperator() {
    const ApplicationContext& ctx = appContext();
    showUnitName();
    m_userPart->setText(QStringLiteral("当前用户：") + ctx.currentUserName + QStringLiteral("【") +
                        ctx.currentUserNumber + QStringLiteral("】"));
    m_unitPart->setText(ctx.unitName);
}

// Centres the buttons at one, two and three quarters of the width. At 943 by 502, d is 482, e is
// 361 and g is 71; with buttons 200 pixels high and wide, top is 71 + 120.3 - 100, cut to 91, and
// the left edges are 135, 371 and 607.
void MainWindow::LayoutMainWindow() {
    const int w = width();
    const int h = height();
    m_title->setGeometry(0, 8, w, 56);
    const int d = h - 20;
    const int e = static_cast<int>(std::floor(d * 3.0 / 4.0));
    const int g = d - e - 50;
    for (int i = 1; i <= 3; ++i) {
        QToolButton* b = m_buttons[i - 1];
        const int top = static_cast<int>(g + e / 3.0 - b->height() / 2.0);
        const int left = static_cast<int>(w / 4.0 * i - b->width() / 2.0);
        b->move(left, top);
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutMainWindow();
}

}  // namespace lumetra
