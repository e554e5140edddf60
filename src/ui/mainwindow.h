#pragma once

#include <QMainWindow>

class QSettings;

namespace kavrel {

class Dialogs;
class MainMenu;
class TForm1;

// The program's top-level window: the menu bar above TForm1, which stays
// the 412 x 473 client area with every control at its place. The window
// takes the client area's caption and closes with it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Dialogs& dialogs, QSettings& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    TForm1* Form() const { return m_form; }
    MainMenu* Menu() const { return m_menu; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Dialogs& m_dialogs;
    QSettings& m_settings;
    TForm1* m_form;
    MainMenu* m_menu;
};

} // namespace kavrel
