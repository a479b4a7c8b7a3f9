#include "forms/single_instance.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <memory>

#include "forms/qt/qt_text.h"

namespace forms {
namespace {

// How long a later start waits for the running one to listen and to answer.
constexpr int kHandOverMilliseconds = 5000;
// What the running one answers once it has read a whole message.
constexpr char kTaken = '\x06';

// The user's own runtime folder, which only the user may enter; the session is the display, so
// two desktops of one user each have their own program.
QString PlaceFor(const String& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QString session = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
  session.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
  return folder + "/" + ToQString(name) + (session.isEmpty() ? "" : "-" + session);
}

// Whether a running process holds the lock of the name.
bool Held(const QString& place) {
  QLockFile lock(place + ".lock");
  lock.setStaleLockTime(0);
  return !lock.tryLock(0) && lock.error() == QLockFile::LockFailedError;
}

QByteArray Encoded(const std::vector<String>& message) {
  QStringList list;
  for (const String& part : message) list.push_back(ToQString(part));
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << list;
  return bytes;
}

}  // namespace

struct TSingleInstance::Native {
  QString place;
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<QLocalServer> server;
  bool claimed = false;
};

TSingleInstance::TSingleInstance(const String& name) : native_(std::make_unique<Native>()) {
  native_->place = PlaceFor(name);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Claim() {
  if (native_->claimed) return true;
  // The lock decides who runs: it outlives no process, so one that crashed leaves a lock that the
  // next start sees is stale and takes over, with the socket file left beside it.
  auto lock = std::make_unique<QLockFile>(native_->place + ".lock");
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    // A folder where no lock can be made leaves every start to run alone.
    native_->claimed = lock->error() != QLockFile::LockFailedError;
    return native_->claimed;
  }
  QLocalServer::removeServer(native_->place);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(native_->place)) return native_->claimed = true;  // alone, as above
  QLocalServer* listening = server.get();
  QObject::connect(listening, &QLocalServer::newConnection, listening, [this, listening] {
    while (QLocalSocket* socket = listening->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        QDataStream stream(socket);
        stream.startTransaction();
        QStringList list;
        stream >> list;
        if (!stream.commitTransaction()) return;  // not all of it yet
        socket->write(&kTaken, 1);
        socket->flush();
        std::vector<String> message;
        for (const QString& part : list) message.push_back(FromQString(part));
        if (OnMessage) Dispatch([&](TObject*) { OnMessage(message); }, nullptr);
      });
    }
  });
  native_->lock = std::move(lock);
  native_->server = std::move(server);
  return native_->claimed = true;
}

bool TSingleInstance::Send(const std::vector<String>& message) {
  const QDeadlineTimer deadline(kHandOverMilliseconds);
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(native_->place);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
    // The running one may hold the lock and not listen yet; or none may run any more.
    if (deadline.hasExpired() || !Held(native_->place)) return false;
    QThread::msleep(20);
  }
  socket.write(Encoded(message));
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  QByteArray answer;
  while (answer.isEmpty()) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
    answer = socket.read(1);
  }
  return answer.at(0) == kTaken;
}

}  // namespace forms
