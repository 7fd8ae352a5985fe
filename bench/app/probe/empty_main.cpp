// The baseline: an empty Qt Widgets window of the client's size, shown the way
// the client's main shows its window, driven by the same commands. With
// --text it also shows one line in each face the client's sign-in screen draws
// its first frame with: what text alone costs a window on this system.
#include "probe/probe_runner.h"
#include "probe/probe_subject.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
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

// Pixel size and weight of each Manrope face the sign-in screen loads before
// its first frame.
struct Face {
    int pixelSize;
    QFont::Weight weight;
};
constexpr Face kSignInFaces[] = {{30, QFont::ExtraBold}, {15, QFont::Bold}, {15, QFont::Normal}, {14, QFont::Normal},
                                 {12, QFont::Bold},      {16, QFont::Normal}, {18, QFont::Bold}, {14, QFont::Bold}};

void addSignInText(QWidget* window) {
    auto* column = new QVBoxLayout(window);
    for (const Face& face : kSignInFaces) {
        auto* line = new QLabel(QStringLiteral("Sign in to your Quarnel account"), window);
        QFont font(QStringLiteral("Manrope"));
        font.setPixelSize(face.pixelSize);
        font.setWeight(face.weight);
        line->setFont(font);
        column->addWidget(line);
    }
}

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
    if (QApplication::arguments().contains(QStringLiteral("--text"))) addSignInText(window);

    EmptySubject subject(window);
    ProbeRunner runner(&subject, firstScreenArgument(QApplication::arguments()));
    window->show();
    window->activateWindow();
    window->raise();
    return app.exec();
}
