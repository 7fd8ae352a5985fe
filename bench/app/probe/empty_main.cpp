// The baseline: an empty Qt Widgets window of the client's size, shown the way
// the client's main shows its window, driven by the same commands.
#include "probe/probe_runner.h"
#include "probe/probe_subject.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

using namespace quarnel::bench;

namespace {

class EmptySubject : public ProbeSubject {
public:
    explicit EmptySubject(QWidget* window) : window_(window) {}

    QWidget* window() const override { return window_; }
    bool isScreen(const QWidget* widget, const QString&) const override { return widget == window_; }
    QWidget* mapWidget() const override { return window_; }
    void readServiceLog(std::function<void()> done) override { QTimer::singleShot(0, std::move(done)); }
    void closeDialogs() override {}
    void setGerman(bool) override {}

private:
    QWidget* window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Empty"));
    window->resize(600, 720);
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::white);
    window->setPalette(pal);

    EmptySubject subject(window);
    ProbeRunner runner(&subject, firstScreenArgument(QApplication::arguments()));
    window->show();
    window->activateWindow();
    window->raise();
    return app.exec();
}
