// The URL loader over Qt Network against a local HTTPS server on the loopback address, with a
// certificate made by openssl for the test.
#include "linux/program_run.h"
#include "linux/qt_loop.h"
#include "platform/linux/shell/qt_url_loader.h"
#include "support/temp_directory.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;

/// A one-request-per-connection HTTPS server on 127.0.0.1 that answers every path with the
/// status and body it is given, and counts the requests it read.
class LocalHttps {
public:
    LocalHttps() {
        const auto key = (directory.path() / "key.pem").string();
        const auto cert = (directory.path() / "cert.pem").string();
        const int made = test::runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                                         "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                         "-addext", "subjectAltName=IP:127.0.0.1"})
                             .value_or(-1);
        EXPECT_EQ(made, 0) << "openssl";
        QFile certFile(QString::fromStdString(cert));
        QFile keyFile(QString::fromStdString(key));
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        server.setSslConfiguration(tls);
        // Connected before listen, so no connection can arrive unnoticed. QSslServer queues a
        // socket only once its TLS handshake is done; a client that rejects the certificate
        // therefore never gets as far as being counted.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
                    // A request head may arrive in several pieces, so they are gathered until the
                    // blank line that ends it. The buffer belongs to the server, not to the
                    // socket: two connections sending at once would mix their bytes, so the tests
                    // finish one load before they start the next from this server.
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    // The complete head is kept for the test to inspect, and the buffer is emptied
                    // so that the next connection starts afresh.
                    headers = request;
                    request.clear();
                    // Status and body are read at the moment of answering, so a test can change
                    // them between loads. The length follows the body: "missing" gives
                    // Content-Length: 7.
                    const QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Length: " +
                                              QByteArray::number(body.size()) +
                                              "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(answer);
                    // Closes only after the pending answer has been written, so the body is not
                    // cut off.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back; url() is thus
        // meaningful only after this call succeeded.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    std::string url(const std::string& path = "/vesk/version.json") const {
        return "https://127.0.0.1:" + std::to_string(server.serverPort()) + path;
    }

    TempDirectory directory;
    QSslCertificate certificate;
    QSslServer server;
    QByteArray status = "200 OK";
    QByteArray body = R"({"version":"2.0","url":"https://example.invalid/"})";
    QByteArray request;
    QByteArray headers;
    int requests = 0;
};

/// Completions arrive on the loader's thread; the test reads them on the main one.
struct Completions {
    // The callback keeps a pointer to this object, which must stay alive until every load handed
    // one has completed; the tests wait on count() for that.
    std::function<void(std::optional<std::string>)> collect() {
        return [this](std::optional<std::string> data) {
            std::lock_guard guard(lock);
            results.push_back(std::move(data));
            // Once one completion has run on the main thread this stays false, whatever thread
            // later ones use.
            offMain = offMain && std::this_thread::get_id() != main;
        };
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return results.size();
    }
    // Returns a copy made under the lock. An index not yet reached throws, so wait for count()
    // first.
    std::optional<std::string> at(std::size_t i) {
        std::lock_guard guard(lock);
        return results.at(i);
    }
    std::mutex lock;
    std::vector<std::optional<std::string>> results;
    // Taken when the object is built, so it has to be built on the test's main thread.
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> offMain = true;
};

TEST(QtUrlLoader, FetchesOverHttpsAfreshEveryTimeWhateverTheStatus) {
    test::ensureApplication();
    LocalHttps https;
    QtUrlLoader loader({https.certificate});
    Completions done;
    loader.load({https.url(), 15, true}, done.collect());
    // The server lives on this thread and answers from its event loop, so the wait must keep
    // events running; simply blocking here would leave the request unanswered.
    ASSERT_TRUE(test::spinUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.at(0), https.body.toStdString());
    EXPECT_TRUE(https.headers.startsWith("GET /vesk/version.json HTTP/1.1\r\n"))
        << https.headers.constData();

    // No cache: the same URL is asked again, and an error status still gives its body.
    https.status = "404 Not Found";
    https.body = "missing";
    loader.load({https.url(), 15, true}, done.collect());
    ASSERT_TRUE(test::spinUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(done.at(1), "missing");
    // Two loads of one URL reaching the server twice shows that the second was not served from a
    // cache.
    EXPECT_EQ(https.requests, 2);
    EXPECT_TRUE(done.offMain) << "completions run on the loader's own thread";
}

TEST(QtUrlLoader, OtherSchemesUntrustedServersSilenceAndRefusalsGiveNothing) {
    test::ensureApplication();
    LocalHttps https;
    Completions done;
    {
        QtUrlLoader trusting({https.certificate});
        // Only HTTPS: these never reach the server.
        const std::string port = std::to_string(https.server.serverPort());
        for (const std::string& url :
             {"http://127.0.0.1:" + port + "/vesk/version.json", "ftp://127.0.0.1:" + port + "/x",
              std::string("not a url"), std::string("https:///no-host")}) {
            trusting.load({url, 15, true}, done.collect());
        }
        // Each of the four rejected URLs must still call its completion, with nothing in it; a
        // load dropped silently would leave the count short and fail here.
        ASSERT_TRUE(test::spinUntil([&] { return done.count() == 4; }));
        EXPECT_EQ(https.requests, 0);

        // A server that accepts the connection and never speaks: the request's timeout ends it.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        const auto start = std::chrono::steady_clock::now();
        trusting.load({"https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/", 0.3, true},
                      done.collect());
        ASSERT_TRUE(test::spinUntil([&] { return done.count() == 5; }, 10s));
        // The limit sits well above the 0.3 second timeout asked for, yet far below the 15 seconds
        // of the other loads, so a loader that ignored the requested value would be caught.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

        // Nobody listens.
        const quint16 closed = silent.serverPort();
        silent.close();
        trusting.load({"https://127.0.0.1:" + std::to_string(closed) + "/", 15, true},
                      done.collect());
        ASSERT_TRUE(test::spinUntil([&] { return done.count() == 6; }));
    }
    // The system's authorities do not know the test's certificate.
    QtUrlLoader strict;
    // Same server and URL as a trusting loader could fetch, but without the certificate passed in,
    // so only the trust decision differs.
    strict.load({https.url(), 15, true}, done.collect());
    ASSERT_TRUE(test::spinUntil([&] { return done.count() == 7; }));
    // Seven results: four unusable URLs, the silent server, the closed port and the untrusted
    // certificate.
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(done.at(i), std::nullopt) << i;
    }
    EXPECT_EQ(https.requests, 0) << "no request over an untrusted connection";
}

} // namespace
} // namespace vesk
