// Session bootstraps, logins and keep-alives per second: the hall's HttpRequest against the
// stand-in web service on loopback, the service on its own thread with the default password
// hashing (PBKDF2-HMAC-SHA256, 100 000 iterations).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include "hall/foundation/web/httprequest.h"
#include "protocol/publicfunc.h"
#include "server/web/webservice.h"

namespace {

using namespace velmora;

// Stand runs a WebService on its own thread, made on the first call to stand() and deleted in main
// after the benchmarks finish. Each benchmark calls the blocking HttpRequest from the main thread
// against the service's base URL. newToken takes a fresh session token from the getsession reply;
// BM_Login and BM_OnlineCount fetch one token before their loop and reuse it in every iteration.
struct Stand {
    QTemporaryDir dir;
    QThread thread;
    QObject* anchor = nullptr;
    server::WebService* service = nullptr;
    QString base;

    Stand() {
        thread.start();
        anchor = new QObject;
        anchor->moveToThread(&thread);
        // The service is built inside a blocking queued call, so it lives on the service thread
        // and the constructor returns only after start() has been tried.
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                server::WebServiceConfig config;
                config.dataFolder = dir.path();
                config.port = 0;
                config.demo = true;
                service = new server::WebService(config);
                // base stays empty when start fails; every benchmark checks it and skips.
                if (service->start()) base = service->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Stand() {
        // The service and anchor are deleted on their own thread before the thread is stopped and
        // joined.
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                delete service;
                delete anchor;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

Stand* g_stand = nullptr;  // ended in main() while the application object still exists

Stand& stand() {
    if (!g_stand) g_stand = new Stand;
    return *g_stand;
}

QString newToken() {
    const QString xml = hall::HttpRequest(stand().base + QStringLiteral("/info/getsession.php"),
                                          QStringLiteral("GET"));
    // 7 is the length of "<token>": for "<token>abc</token>" at index 10, from is 17 and the
    // length is 20 - 17 = 3.
    const qsizetype from = xml.indexOf(QStringLiteral("<token>")) + 7;
    return xml.mid(from, xml.indexOf(QStringLiteral("</token>")) - from);
}

void BM_SessionBootstrap(benchmark::State& state) {
    // SkipWithError returns void, so the skip and the return share one statement.
    if (stand().base.isEmpty()) return state.SkipWithError("service did not start");
    for (auto _ : state) {
        if (newToken().isEmpty()) return state.SkipWithError("no session");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SessionBootstrap)->UseRealTime()->MinTime(2.0);

void BM_Login(benchmark::State& state) {
    if (stand().base.isEmpty()) return state.SkipWithError("service did not start");
    const QString token = newToken();
    // The user name is Base64-encoded and then URL-encoded; the password is sent as its MD5 hex.
    const QString form =
        QStringLiteral("username=") +
        protocol::UrlEncodeText(protocol::Base64EncodeText(QStringLiteral("alice"))) +
        QStringLiteral("&password=") + protocol::Md5Hex(QStringLiteral("velmora")) +
        QStringLiteral("&token=") + token + QStringLiteral("&logintype=username");
    for (auto _ : state) {
        const QString reply = hall::HttpRequest(stand().base + QStringLiteral("/user/login.php"),
                                                QStringLiteral("POST"), form);
        // A reply counts as a login only if it contains errid 200.
        if (!reply.contains(QStringLiteral("<errid>200</errid>")))
            return state.SkipWithError("login failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Login)->UseRealTime()->MinTime(2.0);

void BM_OnlineCount(benchmark::State& state) {
    if (stand().base.isEmpty()) return state.SkipWithError("service did not start");
    // The URL, with its token, is built once outside the loop.
    const QString url = stand().base + QStringLiteral("/info/online.php?token=") + newToken();
    for (auto _ : state) {
        if (hall::HttpRequest(url, QStringLiteral("GET")).isEmpty())
            return state.SkipWithError("no reply");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnlineCount)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleting a null pointer does nothing when no benchmark created the stand.
    delete g_stand;
    return 0;
}
