// The baseline: an empty Qt Widgets window of the client's size, shown the way
// the client's main shows its window, driven by the same commands. With
// --text it also shows one line in each font the client loads before the first
// frame of the screen given with --screen: what text alone costs a window on
// this system.
#include "probe/probe_runner.h"
#include "probe/probe_subject.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <span>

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

// Pixel size and weight of each Manrope font the client loads before a
// screen's first frame (as fontconfig is asked for them).
struct Face {
    int pixelSize;
    QFont::Weight weight;
};
constexpr Face kSignInFaces[] = {{30, QFont::ExtraBold}, {15, QFont::Bold}, {15, QFont::Normal}, {14, QFont::Normal},
                                 {12, QFont::Bold},      {16, QFont::Normal}, {18, QFont::Bold}, {14, QFont::Bold}};
constexpr Face kPrivacyFaces[] = {{12, QFont::Bold},      {14, QFont::Bold},     {15, QFont::Bold},
                                  {12, QFont::Normal},    {13, QFont::DemiBold}, {28, QFont::Bold},
                                  {18, QFont::DemiBold},  {15, QFont::Medium},   {18, QFont::Bold},
                                  {14, QFont::Normal}};

void addText(QWidget* window, std::span<const Face> faces) {
    auto* column = new QVBoxLayout(window);
    for (const Face& face : faces) {
        auto* line = new QLabel(QStringLiteral("A line of text in one of the screen's fonts"), window);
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
    const QString screen = firstScreenArgument(QApplication::arguments());
    if (QApplication::arguments().contains(QStringLiteral("--text")))
        addText(window, screen == QLatin1String("privacy") ? std::span<const Face>(kPrivacyFaces)
                                                           : std::span<const Face>(kSignInFaces));

    EmptySubject subject(window);
    ProbeRunner runner(&subject, screen);
    window->show();
    window->activateWindow();
    window->raise();
    return app.exec();
}
