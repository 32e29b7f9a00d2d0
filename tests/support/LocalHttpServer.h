// A small HTTP/1.1 server on 127.0.0.1 for tests that download: it serves
// fixed bodies by path, each switchable to a failure, and records the
// requests it saw. It runs on the thread that created it, so the test must
// keep that thread's event loop turning (waitUntil does) while a client on
// another thread talks to it.
//
// Bounded so that a faulty client cannot keep it busy: at most kMaxRequests
// requests, a request head of at most 8 KiB, and every connection closed after
// kConnectionMs at the latest (a stalled answer ends there too).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace tvk::test {

class LocalHttpServer : public QObject {
  Q_OBJECT

 public:
  enum class Mode {
    Normal,
    NotFound,     // 404
    ServerError,  // 500
    Stall,        // the head is sent, then nothing until the connection is closed
    SlowChunks,   // the body in chunks of chunkBytes every chunkMs
    WrongSize,    // the body without its last byte
    WrongHash,    // the body with its first byte changed
    CutOff,       // the head of the whole body, half of it, then the connection closes
  };
  static constexpr int kMaxRequests = 200;
  static constexpr int kConnectionMs = 20000;

  LocalHttpServer();
  ~LocalHttpServer() override;

  // http://127.0.0.1:<port><path>
  QString url(const QString& path) const;
  void serve(const QString& path, const QByteArray& body, Mode mode = Mode::Normal);
  void setMode(const QString& path, Mode mode);
  void setChunks(int chunkBytes, int chunkMs);

  // Every request's path and User-Agent, in order of arrival.
  QStringList paths() const { return paths_; }
  QStringList userAgents() const { return userAgents_; }

 private:
  struct Route {
    QByteArray body;
    Mode mode = Mode::Normal;
  };
  void accept();
  void answer(QTcpSocket* socket, const QByteArray& head);

  QTcpServer server_;
  QHash<QString, Route> routes_;
  QStringList paths_;
  QStringList userAgents_;
  int chunkBytes_ = 4096;
  int chunkMs_ = 50;
};

// Turns the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int ms = 10000);

}  // namespace tvk::test
