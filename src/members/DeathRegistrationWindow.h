#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;

namespace lumetra {

class DateField;

// "亡故登记": every given member marked deceased, with the date and the cause.
class DeathRegistrationWindow : public QDialog {
    Q_OBJECT
public:
    explicit DeathRegistrationWindow(const QStringList& memberNumbers, QWidget* parent = nullptr);

    // Closes the window after success only.
    void RegisterDeaths();

private:
    QStringList m_members;
    DateField* m_date = nullptr;
    QLineEdit* m_cause = nullptr;
};

}  // namespace lumetra
