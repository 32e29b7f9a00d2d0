#include "tests/support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

namespace tvk::test {

namespace {

constexpr int kMaxHeadBytes = 8192;

QByteArray statusLine(int code) {
  switch (code) {
    case 404:
      return "HTTP/1.1 404 Not Found\r\n";
    case 500:
      return "HTTP/1.1 500 Internal Server Error\r\n";
    default:
      return "HTTP/1.1 200 OK\r\n";
  }
}

QByteArray head(int code, qint64 length) {
  return statusLine(code) +
         "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length) +
         "\r\nConnection: close\r\n\r\n";
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
  connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
  server_.listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() {
  server_.close();
}

QString LocalHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LocalHttpServer::serve(const QString& path, const QByteArray& body, Mode mode) {
  routes_[path] = Route{body, mode};
}

void LocalHttpServer::setMode(const QString& path, Mode mode) {
  routes_[path].mode = mode;
}

void LocalHttpServer::setChunks(int chunkBytes, int chunkMs) {
  chunkBytes_ = chunkBytes;
  chunkMs_ = chunkMs;
}

void LocalHttpServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    socket->setParent(this);
    if (paths_.size() >= kMaxRequests) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(kConnectionMs, socket, [guarded] {
      if (guarded) guarded->abort();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
      if (*answered) {
        socket->readAll();
        return;
      }
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) {
        if (buffer->size() > kMaxHeadBytes) socket->abort();
        return;
      }
      *answered = true;
      answer(socket, buffer->left(end));
    });
  }
}

void LocalHttpServer::answer(QTcpSocket* socket, const QByteArray& requestHead) {
  const QList<QByteArray> lines = requestHead.split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  const QString path = QString::fromLatin1(first.value(1));
  QString agent;
  for (const QByteArray& line : lines)
    if (line.toLower().startsWith("user-agent:")) agent = QString::fromLatin1(line.mid(11).trimmed());
  paths_ << path;
  userAgents_ << agent;

  const auto route = routes_.constFind(path);
  const Mode mode = route == routes_.constEnd() ? Mode::NotFound : route->mode;
  QByteArray body = route == routes_.constEnd() ? QByteArray() : route->body;
  switch (mode) {
    case Mode::NotFound:
    case Mode::ServerError: {
      const QByteArray text = mode == Mode::NotFound ? "not found" : "server error";
      socket->write(head(mode == Mode::NotFound ? 404 : 500, text.size()) + text);
      socket->disconnectFromHost();
      return;
    }
    case Mode::Stall:
      socket->write(head(200, body.size()));
      return;
    case Mode::SlowChunks: {
      socket->write(head(200, body.size()));
      auto sent = std::make_shared<qsizetype>(0);
      auto* timer = new QTimer(socket);
      connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, step = chunkBytes_] {
        socket->write(body.mid(*sent, step));
        *sent += step;
        if (*sent >= body.size()) {
          timer->stop();
          socket->disconnectFromHost();
        }
      });
      timer->start(chunkMs_);
      return;
    }
    case Mode::CutOff:
      socket->write(head(200, body.size()) + body.left(body.size() / 2));
      socket->disconnectFromHost();
      return;
    case Mode::WrongSize:
      body.chop(1);
      break;
    case Mode::WrongHash:
      if (!body.isEmpty()) body[0] = char(body[0] ^ 0x01);
      break;
    case Mode::Normal:
      break;
  }
  socket->write(head(200, body.size()) + body);
  socket->disconnectFromHost();
}

bool waitUntil(const std::function<bool()>& condition, int ms) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace tvk::test
