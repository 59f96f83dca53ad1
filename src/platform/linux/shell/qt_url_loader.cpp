// Requests on the loader's thread with Qt Network.
#include "platform/linux/shell/qt_url_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <cmath>

namespace vesk {

// Fetches the body behind an HTTPS URL without blocking the caller. load queues a job on one
// worker thread, whose event loop runs the network manager, and the completion is called on that
// same thread. context_ ties the queued lambdas to the thread and, as its parent, owns the
// manager, so both are made ready before the constructor returns and torn down before the thread
// stops.
QtUrlLoader::QtUrlLoader(QList<QSslCertificate> extraAuthorities)
    : extraAuthorities_(std::move(extraAuthorities)) {
    thread_.setObjectName(QStringLiteral("com.halvorin.vesk.url-loader"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    // The manager must be created on the thread that uses it. The blocking call also means
    // manager_ is set before any load can queue a job.
    QMetaObject::invokeMethod(
        context_, [this] { manager_ = new QNetworkAccessManager(context_); },
        Qt::BlockingQueuedConnection);
}

QtUrlLoader::~QtUrlLoader() {
    // Runs while the event loop still turns, since a blocking call would never return after quit.
    // For the same reason the loader must not be destroyed from a completion: the thread would
    // wait for itself.
    QMetaObject::invokeMethod(
        context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void QtUrlLoader::load(const UrlRequest& request,
                       std::function<void(std::optional<std::string>)> completion) {
    QMetaObject::invokeMethod(context_, [this, request, completion = std::move(completion)] {
        const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
            completion(std::nullopt);
            return;
        }
        QNetworkRequest networkRequest(url);
        // Seconds become milliseconds, so 2.5 gives 2500. The floor turns zero or a negative value
        // into 1 ms, because Qt takes a timeout of 0 as none at all.
        networkRequest.setTransferTimeout(
            static_cast<int>(std::lround(std::max(request.timeout, 0.001) * 1000)));
        // Never a cached answer, never one kept: the feed must be read afresh every time.
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                    QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::SameOriginRedirectPolicy);
        if (!extraAuthorities_.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(extraAuthorities_);
            networkRequest.setSslConfiguration(tls);
        }
        QNetworkReply* reply = manager_->get(networkRequest);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion] {
            reply->deleteLater();
            const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
            // A status tells an empty answer from no answer: a 204 completes with an empty string,
            // a refused connection with none.
            const bool answered =
                !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
            if (!answered && body.isEmpty()) {
                completion(std::nullopt); // no connection, TLS refused, timed out
                return;
            }
            completion(body.toStdString());
        });
    });
}

} // namespace vesk
