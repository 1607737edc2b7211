#pragma once

// A second workstation writing while a benchmark measures (LUMETRA_BENCH_WRITER=1): this
// benchmark's executable started again as a process of its own, which opens the same database
// and saves, member after member, a one-month dues payment and an attendance record through the
// program's own saves, 10 ms apart, until it is told to stop; it then says how many it wrote and how long they
// took (on the embedded file a write's time is mostly its wait for the file's write lock, which
// the measured side holds while it writes).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <optional>

#include "BenchMedian.h"
#include "dues/DuesPayments.h"
#include "platform/Clock.h"
#include "platform/Connection.h"
#include "records/AttendanceRecords.h"
#include "records/RecordStore.h"

// Between two saves of the writer.
constexpr int kPauseMs = 10;

inline bool benchWriterMode() {
    return qEnvironmentVariableIntValue("LUMETRA_BENCH_WRITER") == 1;
}

// The writer's own run, in the child: nothing when this process is not the writer, else its exit
// code.
inline std::optional<int> benchWriterChild() {
    const QString stop = qEnvironmentVariable("LUMETRA_BENCH_WRITER_STOP");
    if (stop.isEmpty()) return std::nullopt;
    lumetra::Connection c;
    const QString file = qEnvironmentVariable("LUMETRA_BENCH_WRITER_FILE");
    bool opened = false;
    if (!file.isEmpty()) {
        opened = c.openFile(file);
    } else {
        lumetra::ConnectionTarget target;
        target.server = qEnvironmentVariable("LUMETRA_BENCH_WRITER_SERVER");
        target.user = qEnvironmentVariable("LUMETRA_BENCH_WRITER_USER");
        target.password = qEnvironmentVariable("LUMETRA_BENCH_WRITER_PASSWORD");
        target.database = qEnvironmentVariable("LUMETRA_BENCH_WRITER_DATABASE");
        opened = c.open(target);
    }
    if (!opened) {
        std::fprintf(stderr, "writer: %s\n", qPrintable(c.lastError()));
        return 1;
    }
    const QStringList members = qEnvironmentVariable("LUMETRA_BENCH_WRITER_MEMBERS").split(QLatin1Char(','));
    const lumetra::RecordStore records(c, lumetra::attendanceKind());
    QList<double> payments, attendance;
    bool ready = false;
    // Each round pays one more month for every member, from 2040年1月 on.
    for (int round = 0; !QFile::exists(stop); ++round) {
        const int year = 2040 + round / 12, month = 1 + round % 12;
        for (const QString& member : members) {
            if (QFile::exists(stop)) break;
            lumetra::DuesPaymentInput p;
            p.memberNumber = member;
            p.occurredAt = lumetra::Clock::now();
            p.period = {QStringLiteral("%1年").arg(year), QStringLiteral("%1月").arg(month),
                        QStringLiteral("%1年").arg(year), QStringLiteral("%1月").arg(month)};
            p.monthCount = 1;
            p.monthly = lumetra::Money::fromCents(1000);
            p.total = p.monthly;
            p.collector = QStringLiteral("admin");
            QElapsedTimer t;
            t.start();
            const lumetra::PaymentSaveResult paid =
                lumetra::SaveDuesPayment(c, p, lumetra::DuesMonthList(p.period), year);
            payments << t.nsecsElapsed() / 1e6;
            t.restart();
            const lumetra::WriteResult recorded =
                records.addBatch({member}, {{QStringLiteral("考勤时间"), lumetra::Clock::now()},
                                            {QStringLiteral("考勤类型"), QStringLiteral("迟到")},
                                            {QStringLiteral("次数"), 1}});
            attendance << t.nsecsElapsed() / 1e6;
            if (paid.outcome != lumetra::PaymentSaveOutcome::Saved || !recorded) {
                std::fprintf(stderr, "writer: %s%s\n", qPrintable(paid.error), qPrintable(recorded.error));
                return 1;
            }
            if (!ready) {
                ready = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
            // A pause between saves as between a busy operator's: back to back, the file's
            // write lock would pass between the two processes at the whim of their busy waits.
            QThread::msleep(kPauseMs);
        }
    }
    const auto longest = [](const QList<double>& l) {
        return l.isEmpty() ? 0.0 : *std::max_element(l.begin(), l.end());
    };
    std::printf(
        "  second writer: %lld payments (median %.1f ms, longest %.0f ms), %lld attendance records (median "
        "%.1f ms, longest %.0f ms)%s\n",
        static_cast<long long>(payments.size()), benchMedian(payments), longest(payments),
        static_cast<long long>(attendance.size()), benchMedian(attendance), longest(attendance),
        c.engine() == lumetra::Engine::Embedded ? " - on the file the longest are waits for its write lock" : "");
    return 0;
}

// The writer process on the database `c` is open on, writing for `members`, from start() (which
// returns once it has written) until stop() (which prints what it wrote).
class BenchSecondWriter {
public:
    bool start(const lumetra::Connection& c, const QStringList& members) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_STOP"), m_dir.filePath(QStringLiteral("stop")));
        env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_MEMBERS"), members.join(QLatin1Char(',')));
        if (c.engine() == lumetra::Engine::Embedded) {
            env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_FILE"), c.filePath());
        } else {
            env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_SERVER"), c.target().server);
            env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_USER"), c.target().user);
            env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_PASSWORD"), c.target().password);
            env.insert(QStringLiteral("LUMETRA_BENCH_WRITER_DATABASE"), c.target().databaseName());
        }
        m_child = std::make_unique<QProcess>();
        m_child->setProcessEnvironment(env);
        m_child->setProcessChannelMode(QProcess::SeparateChannels);
        m_child->setReadChannel(QProcess::StandardOutput);
        m_child->start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
        while (m_child->waitForReadyRead(30000))
            if (m_child->canReadLine() && m_child->readLine().startsWith("ready")) return true;
        std::fprintf(stderr, "second writer did not start: %s\n", m_child->readAllStandardError().constData());
        return false;
    }
    bool stop() {
        if (!m_child) return true;
        QFile(m_dir.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
        const bool ok = m_child->waitForFinished(60000) && m_child->exitStatus() == QProcess::NormalExit &&
                        m_child->exitCode() == 0;
        std::printf("%s", m_child->readAllStandardOutput().constData());
        if (!ok) std::fprintf(stderr, "second writer: %s\n", m_child->readAllStandardError().constData());
        m_child.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("stop")));
        return ok;
    }
    ~BenchSecondWriter() { stop(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_child;
};

// A figure measured quiet and with the second writer, printed side by side.
inline void printWriterRatio(const char* what, double quiet, double written) {
    std::printf("  %-44s quiet %9.1f ms, with a second writer %9.1f ms (%.2fx)\n", what, quiet, written,
                written / quiet);
}
