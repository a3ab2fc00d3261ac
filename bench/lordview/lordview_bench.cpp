// Repaint cost of the Landlord table view while the mouse drags across the own 20-card row:
// one mouse move (selecting or deselecting the card it reaches) and the repaint it causes, in
// the offscreen platform. The goal is well under one frame at 60 Hz (16.7 ms). For comparison,
// a whole-view repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include "sound/QtSoundOutput.h"
#include "view/LordTableView.h"
#include "view/PictureStore.h"
#include "view/TableDriver.h"

namespace velmora::lord {
namespace {

struct Setup {
    Setup(int width, int height) : pictures(QStringLiteral(VELMORA_PICTURES)), view(pictures) {
        view.resize(width, height);
        view.setOptions({});
        view.setOwnSeat(0, true);
        for (int seat = 0; seat < 3; ++seat)
            view.setSeat(seat, {true, QStringLiteral("p%1").arg(seat), {}, {}});
        driver.readyAll();
        driver.advanceUntil([](const GameState& s) { return s.biddingPhase && s.turnSeat == 0; },
                            true);
        Effects out;
        driver.own().pressBid(3, out);
        driver.post(0, out);
        view.setGame(driver.state(), false, 30);
        view.show();
        QApplication::processEvents();
    }
    QPoint card(int i) {
        TCardGroupGraphic& row = view.ownRow();
        return row.position() + QPoint(row.cardRect(i).left() + 4, row.cardRect(i).center().y());
    }
    void send(QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), view.mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        e.setTimestamp(m_time += 1000);
        QApplication::sendEvent(&view, &e);
    }
    PictureStore pictures;
    LordTableView view;
    TableDriver driver{7};
    std::uint64_t m_time = 0;
};

void dragAcrossRow(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int n = s.view.ownRow().count();
    if (n != 20) {
        state.SkipWithError("the own row does not hold 20 cards");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // Each sweep starts with a press on the first card and drags to the last; the next
        // sweep's press undoes the selection, so every move changes one card.
        if (i == 0) {
            s.send(QEvent::MouseButtonRelease, s.card(n - 1), Qt::LeftButton, Qt::NoButton);
            s.send(QEvent::MouseButtonPress, s.card(0), Qt::LeftButton, Qt::LeftButton);
            QApplication::processEvents();
            i = 1;
        }
        s.send(QEvent::MouseMove, s.card(i), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();  // the repaint of what changed
        i = (i + 1) % n;
    }
    state.counters["partial_redraws"] = s.view.ownRow().partialRedraws();
}
BENCHMARK(dragAcrossRow)
    ->Args({1000, 760})
    ->Args({1280, 960})
    ->Args({900, 680})
    ->Unit(benchmark::kMicrosecond);

void fullRepaint(benchmark::State& state) {
    Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) s.view.repaint();
}
BENCHMARK(fullRepaint)->Args({1000, 760})->Args({1280, 960})->Unit(benchmark::kMicrosecond);

// What starting a sound costs the UI thread (the call returns while the back end plays).
void startSound(benchmark::State& state) {
    QtSoundOutput out;
    if (!out.hasDevice()) {
        state.SkipWithError("no sound device");
        return;
    }
    const QString file = QStringLiteral(VELMORA_SOUNDS "/PutCard.wav");
    for (auto _ : state) {
        out.play(file);
        state.PauseTiming();
        while (out.activeCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.ResumeTiming();
    }
}
BENCHMARK(startSound)->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace
}  // namespace velmora::lord

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
