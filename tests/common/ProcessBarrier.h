#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

// A barrier shared by processes through a small file: the test makes it for
// a number of parties, each worker process maps the same file and waits at it,
// and all of them go on together, as often as they meet there.
class ProcessBarrier {
public:
    // Makes the file for parties processes (the test, before it starts them).
    static bool create(const QString &path, unsigned parties) {
        ProcessBarrier barrier(path, true);
        if (!barrier.m_barrier)
            return false;
        pthread_barrierattr_t attr;
        pthread_barrierattr_init(&attr);
        pthread_barrierattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        const bool made = pthread_barrier_init(barrier.m_barrier, &attr, parties) == 0;
        pthread_barrierattr_destroy(&attr);
        return made;
    }

    // Maps a barrier the test made.
    explicit ProcessBarrier(const QString &path) : ProcessBarrier(path, false) {}
    ~ProcessBarrier() {
        if (m_barrier)
            munmap(m_barrier, sizeof(pthread_barrier_t));
    }
    ProcessBarrier(const ProcessBarrier &) = delete;
    ProcessBarrier &operator=(const ProcessBarrier &) = delete;

    bool isValid() const { return m_barrier != nullptr; }
    void wait() { pthread_barrier_wait(m_barrier); }

private:
    ProcessBarrier(const QString &path, bool make) {
        const QByteArray name = QFile::encodeName(path);
        const int fd = ::open(name.constData(), make ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR, 0600);
        if (fd < 0)
            return;
        if (!make || ::ftruncate(fd, sizeof(pthread_barrier_t)) == 0) {
            void *mapped =
                mmap(nullptr, sizeof(pthread_barrier_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapped != MAP_FAILED)
                m_barrier = static_cast<pthread_barrier_t *>(mapped);
        }
        ::close(fd);
    }

    pthread_barrier_t *m_barrier = nullptr;
};
