#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QWidget;

namespace lumetra {

// The openers of a fixed set of keys (menu items, hub buttons), filled by the program at start
// and handed to the window that shows the keys. A key outside the set is a programming error
// and fails loudly; a key without an opener is shown disabled.
template <typename Opener>
class OpenerTable {
public:
    explicit OpenerTable(QStringList keys) : m_keys(std::move(keys)) {}

    void set(const QString& key, Opener opener) {
        requireKnown(key);
        m_openers.insert(key, std::move(opener));
    }
    Opener opener(const QString& key) const {
        requireKnown(key);
        return m_openers.value(key);
    }
    bool has(const QString& key) const { return bool(m_openers.value(key)); }
    bool knows(const QString& key) const { return m_keys.contains(key); }
    const QStringList& keys() const { return m_keys; }

private:
    void requireKnown(const QString& key) const {
        if (!m_keys.contains(key)) throw std::invalid_argument("no such entry: " + key.toStdString());
    }

    QStringList m_keys;
    QHash<QString, Opener> m_openers;
};

// A main-window entry: a modeless window is returned so the main window can bring it forward
// next time; a modal window runs inside the opener and nullptr is returned.
using EntryOpener = std::function<QWidget*(QWidget* parent)>;
using EntryTable = OpenerTable<EntryOpener>;

}  // namespace lumetra
