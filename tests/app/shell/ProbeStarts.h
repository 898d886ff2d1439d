// Starts of the real application object, each in a process of its own (the
// probe) run from a private program folder with a private HOME and XDG
// folders: the settings file and the log are written where a user's would
// be, and a second start finds what the first one left.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using ProbeReport = std::map<QString, QString>;

class ProbeStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* sub : {"program", "home", "config", "cache"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(sub));
        // The probe's own folder is the program folder, which takes the
        // settings and the log.
        m_probe = Path("program/varkel_app_probe");
        if (::link(VARKEL_APP_PROBE, m_probe.toLocal8Bit().constData()) != 0)
        {
            ASSERT_TRUE(QFile::copy(VARKEL_APP_PROBE, m_probe));
        }
    }

    QString Path(const QString& relative) const { return m_root.path() + "/" + relative; }
    QString SettingsFile() const { return Path("program/Varkel.ini"); }

    ProbeReport Start(const QString& scenario, const QStringList& args = {},
                      const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Path("home"));
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("XDG_CACHE_HOME", Path("cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PROBE_OUT", Path("report.txt"));
        for (const QString& pair : extraEnv)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QFile::remove(Path("report.txt"));
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setWorkingDirectory(Path("home"));
        probe.start(m_probe, QStringList{scenario} + args);
        EXPECT_TRUE(probe.waitForFinished(120000)) << "the probe did not end";
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        ProbeReport report;
        QFile file(Path("report.txt"));
        if (file.open(QIODevice::ReadOnly))
        {
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.contains('='))
                    report[line.section('=', 0, 0)] = line.section('=', 1);
        }
        return report;
    }

    // The log and the settings file: UTF-16LE after their mark, CR LF
    // line ends.
    QStringList Utf16Lines(const QString& path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xFE)
            return {};
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        return text.split("\r\n", Qt::SkipEmptyParts);
    }
    QStringList LogLines() const { return Utf16Lines(Path("program/Varkel.log")); }
    QStringList SettingsLines() const { return Utf16Lines(SettingsFile()); }

    // The first line that starts with the prefix, or -1.
    static int IndexOf(const QStringList& lines, const QString& prefix, int from = 0)
    {
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix))
                return i;
        return -1;
    }

    QTemporaryDir m_root;
    QString m_probe;
};
