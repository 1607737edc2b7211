#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace lumetra {

// Shown while the creation script runs; collects its log.
class DatabaseCreationWindow : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseCreationWindow(QWidget* parent = nullptr);
    void appendPiece(const QString& piece, bool ok);
    QString log() const;

private:
    QPlainTextEdit* m_status;
};

}  // namespace lumetra
