#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace lumetra {

// Message boxes without title or icon: information (OK) and questions (OK/Cancel).
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual bool question(QWidget* parent, const QString& text) = 0;
};

Prompter& prompter();
// Replaces the prompter (tests); returns the previous one. Ownership stays with the caller.
Prompter* setPrompter(Prompter* p);

// What tests install: records every message and answers questions from a queue (OK when empty).
class ScriptedPrompter : public Prompter {
public:
    void information(QWidget*, const QString& text) override;
    bool question(QWidget*, const QString& text) override;

    QStringList messages;                           // information texts in order
    QStringList questions;                          // question texts in order
    QList<bool> answers;                            // next answers; OK once exhausted
    std::function<void(const QString&)> onMessage;  // run for each information
};

}  // namespace lumetra
