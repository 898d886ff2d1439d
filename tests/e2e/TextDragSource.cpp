// A small window that drags a text, as another program's text field would:
// the end-to-end scenarios start it beside the program and drag from it
// with the mouse. It prints "ready" once shown and, after the drag, whether
// the drop was taken, then ends a little later.
//
//   varkel-e2e-text-drag TEXT X Y
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>

namespace
{
class TextDragSource : public QLabel
{
public:
    explicit TextDragSource(const QString& text) : QLabel(text), m_text(text) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(m_text);
        drag->setMimeData(mime);
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("%s\n", result == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
        // The target may read the text after the drag has ended here: the
        // text stays on offer a while.
        QTimer::singleShot(3000, [] { QCoreApplication::quit(); });
    }

private:
    QString m_text;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: varkel-e2e-text-drag TEXT X Y\n");
        return 2;
    }
    TextDragSource source(QString::fromLocal8Bit(argv[1]));
    source.setWindowTitle(QStringLiteral("Text drag source"));
    source.setAutoFillBackground(true);
    source.setGeometry(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt(),
                       240, 60);
    source.show();
    QTimer::singleShot(300, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
