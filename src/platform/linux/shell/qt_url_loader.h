// QtUrlLoader: the shared URL loader over Qt Network, on a thread of its own.
#pragma once

#include "platform/url_loader.h"

#include <QList>
#include <QSslCertificate>
#include <QThread>
#include <memory>

class QNetworkAccessManager;

namespace vesk {

/// HTTPS only (any other scheme, and a redirect off HTTPS, fails without a request); no cache
/// is read or written; the request's timeout bounds the whole transfer. Requests run on the
/// loader's thread and completions are called there. The HTTP status is not looked at: any body
/// that came back is the data. Needs a QCoreApplication.
class QtUrlLoader final : public UrlLoader {
public:
    /// extraAuthorities are trusted besides the system's (a test's own certificate).
    explicit QtUrlLoader(QList<QSslCertificate> extraAuthorities = {});
    /// Stops the thread; requests still running end there, with nothing or not at all.
    ~QtUrlLoader() override;
    QtUrlLoader(const QtUrlLoader&) = delete;
    QtUrlLoader& operator=(const QtUrlLoader&) = delete;

    void load(const UrlRequest& request,
              std::function<void(std::optional<std::string> data)> completion) override;

private:
    QList<QSslCertificate> extraAuthorities_;
    QThread thread_;
    /// Lives on thread_: made and deleted there.
    QObject* context_ = nullptr;
    QNetworkAccessManager* manager_ = nullptr;
};

} // namespace vesk
