#pragma once
// What the update tests share: an Ed25519 key pair made in the test, and a small
// HTTP/1.1 server on 127.0.0.1 that serves fixed answers from the test's own event loop.
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class Ed25519Key {
public:
    Ed25519Key() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

    QByteArray publicKey() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
        return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length));
    }

    // The signature of `data` in base64, as a ".sig" file holds it.
    QByteArray sign(const QByteArray& data) const {
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<size_t>(data.size()));
        return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(length)).toBase64() + "\n";
    }

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

class TestHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location;                  // for redirects
        std::optional<qint64> contentLength;  // announced; the body's size unless set
        bool announceLength = true;           // false: the end of the body is the end of the connection
        bool silent = false;                  // reads the request and never answers
    };

    TestHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    void set(const QString& path, Response response) { routes_[path] = std::move(response); }
    void set(const QString& path, const QByteArray& body) { routes_[path] = Response{200, body, {}, {}, true, false}; }
    void reset() {
        routes_.clear();
        requests_.clear();
    }
    // Paths asked for, in order.
    const std::vector<QString>& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (!buffer->contains("\r\n\r\n")) return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
            requests_.push_back(path);
            const Response r = routes_.value(path, Response{404, "not here", {}, {}, true, false});
            if (r.silent) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
            if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
            if (r.announceLength)
                head += "Content-Length: " + QByteArray::number(r.contentLength.value_or(r.body.size())) + "\r\n";
            socket->write(head + "\r\n" + r.body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QMap<QString, Response> routes_;
    std::vector<QString> requests_;
};

}  // namespace testsupport
