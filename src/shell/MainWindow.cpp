#include "shell/MainWindow.h"

#include "platform/ProgramFolder.h"
#include "shell/ApplicationContext.h"
#include "shell/ConnectingNoticeWindow.h"
#include "shell/DatabaseSession.h"
#include "shell/Settings.h"
#include "shell/StartUp.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QToolButton>
#include <cmath>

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
        if (m_picture.isNull()) p.fillRect(rect(), QColor(0x2d, 0x5b, 0x8c));
        else p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

const char* const kButtonNames[3] = {"图形按钮1", "图形按钮2", "图形按钮3"};
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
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
        auto* b = new QToolButton(picture);
        b->setObjectName(QString::fromUtf8(kButtonNames[i]));
        b->setFixedSize(200, 200);
        b->setIconSize(QSize(196, 196));
        b->setAutoRaise(true);
        b->setIcon(QIcon(ProgramFolder::file(QStringLiteral("img/button%1.png").arg(i + 1))));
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
}

MainWindow::~MainWindow() {
    ApplicationContext& ctx = appContext();
    if (ctx.sharedConnection == &m_connection) ctx.sharedConnection = nullptr;
    if (ctx.sharedRecordset == &m_recordset) ctx.sharedRecordset = nullptr;
}

bool MainWindow::startUp() {
    ApplicationContext& ctx = appContext();
    ctx.sharedConnection = &m_connection;
    ctx.sharedRecordset = &m_recordset;
    ctx.memberTableList = memberTableNames();
    ctx.permissionCatalogue = permissionNames().join(QLatin1Char('/'));

    bool connected = false;
    const QString settingsPath = Settings::sysdataPath();
    if (QFile::exists(settingsPath)) {
        ConnectingNoticeWindow notice;
        notice.showNow();
        const QString section = QStringLiteral("数据库信息");
        ctx.databaseServer = Settings::readSecret(settingsPath, section, QStringLiteral("服务器地址"));
        ctx.databasePassword = Settings::readSecret(settingsPath, section, QStringLiteral("数据库密码"));
        ctx.databaseUser = Settings::readSecret(settingsPath, section, QStringLiteral("数据库用户名"));
        connected = !ctx.databaseServer.isEmpty() && ReconnectDatabase(m_connection);
    }
    if (!RunStartUpWindows(this, connected)) return false;

    // The password stays out of the connection text; prints use the program's own connection.
    ctx.reportConnectionString = QStringLiteral("Data Source=") + ctx.databaseServer + QStringLiteral(";Initial Catalog=") +
                                 mainDatabaseName() + QStringLiteral(";User ID=") + ctx.databaseUser + QLatin1Char(';');
    static_cast<PictureBox*>(m_picture)->setPicture(QPixmap(ProgramFolder::file(QStringLiteral("img/background.png"))));
    LayoutMainWindow();
    showUnitAndOperator();
    LoadReceiptSettings();
    LoadPrintSettings();
    return true;
}

void MainWindow::showUnitAndOperator() {
    const ApplicationContext& ctx = appContext();
    m_title->setText(ctx.unitName + QStringLiteral("Lumetra"));
    setWindowTitle(ctx.unitName + QStringLiteral("Lumetra V1.40"));
    m_userPart->setText(QStringLiteral("当前用户：") + ctx.currentUserName + QStringLiteral("【") + ctx.currentUserNumber +
                        QStringLiteral("】"));
    m_unitPart->setText(ctx.unitName);
}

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
