#pragma once
// A trap for readers that should never come: a named pipe that records whether anybody opened it.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A named pipe that records whether anybody opened it for reading (and lets that reader go on).
class FifoTrap {
public:
    explicit FifoTrap(const QString& path) : m_path(path.toLocal8Bit())
    {
        ::unlink(m_path.constData());
        if (::mkfifo(m_path.constData(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    (void)!::write(fd, "GEHEIM-INHALT", 13);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoTrap()
    {
        m_stop = true;
        m_thread.join();
        ::unlink(m_path.constData());
    }
    bool opened() const { return m_opened; }
    QString path() const { return QString::fromLocal8Bit(m_path); }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
