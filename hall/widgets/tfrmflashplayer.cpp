/*
 * Plays one prop animation at a time in a frameless, always-on-top window that lets input pass
 * through. Play refuses while g_player is set or when the movie cannot be read; otherwise it
 * creates the window, which takes ownership of the movie and starts a single-shot timer that
 * closes the window after kPlayMs. closeEvent stops the timer and movie and clears g_player, then
 * WA_DeleteOnClose deletes the window. The destructor clears g_player again for a window destroyed
 * without being closed.
 */
#include "hall/widgets/tfrmflashplayer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimer>

namespace velmora::hall {
namespace {

// Set by Play and cleared on close or destruction; non-null means an animation is on screen, and
// Play refuses a second one.
TfrmFlashPlayer* g_player = nullptr;
constexpr int kPlayMs = 6000;

}  // namespace

TfrmFlashPlayer* TfrmFlashPlayer::current() {
    return g_player;
}

bool TfrmFlashPlayer::Play(const QString& moviePath) {
    if (g_player) return false;
    auto* movie = new QMovie(moviePath);
    if (!movie->isValid()) {
        qWarning("prop animation %s cannot be read", qPrintable(moviePath));
        delete movie;
        return false;
    }
    g_player = new TfrmFlashPlayer(movie);
    g_player->show();
    movie->start();
    return true;
}

// The constructor is private, so every player window comes from Play and is registered in
// g_player.
TfrmFlashPlayer::TfrmFlashPlayer(QMovie* movie) : QWidget(nullptr), m_movie(movie) {
    setObjectName(QStringLiteral("TfrmFlashPlayer"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                   Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(640, 480);
    // Centred on the primary screen; with no screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // Reparented so the movie is deleted together with the window.
    m_movie->setParent(this);
    m_view = new QLabel(this);
    m_view->setGeometry(rect());
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    m_view->setMovie(m_movie);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
    m_timer->start(kPlayMs);
}

TfrmFlashPlayer::~TfrmFlashPlayer() {
    if (g_player == this) g_player = nullptr;
}

void TfrmFlashPlayer::closeEvent(QCloseEvent* event) {
    m_timer->stop();
    m_movie->stop();
    if (g_player == this) g_player = nullptr;
    event->accept();
}

}  // namespace velmora::hall
