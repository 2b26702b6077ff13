// The installed form of the application, from real installs of this build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/kestrel_digest.h"
#include "platform/desktop/login_item.h"

namespace {

// The source and build folders are compiled in as definitions, so the tests do not depend on the
// directory they are started from.
const QString source = QStringLiteral(PELORIN_SOURCE_DIR);
const QString build = QStringLiteral(PELORIN_BINARY_DIR);
const QString entryName = QStringLiteral("com.tamsel.pelorin.desktop");

// A status of -1 means that the program did not start or did not exit normally. Exit codes are not
// negative, so a check against 0 catches both cases.
struct Result {
    int status = -1;
    QString out;
};

// A child process waited for to its end; its output and errors together.
Result run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Without this early return a missing program would look like one that printed nothing. The
    // message goes into the output, where the assertions that print it show the reason.
    if (!p.waitForStarted(30000)) return {-1, program + " did not start"};
    // There is no time limit here, because installing and packaging may take long. A child that
    // never ends therefore holds up the test.
    p.waitForFinished(-1);
    // exitCode() means something only after a normal exit, so a crashed child is reported as -1
    // instead.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QString sha256(const QString& path) {
    const Result r = run(QStringLiteral("/usr/bin/sha256sum"), {path});
    // sha256sum prints the digest, spaces and then the path, so the part before the first space is
    // the digest. If the tool fails, that part is the start of an error message, which matches no
    // digest.
    return r.out.section(QLatin1Char(' '), 0, 0);
}

// The permission bits (with setuid) and the owner of a file, or -1 when it is missing.
int modeOf(const QString& path, uid_t* owner = nullptr) {
    struct stat st;
    // lstat() does not follow links, so a symbolic link in place of a file gives -1, as a folder
    // does. An install that linked to the build folder would not pass.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (owner) *owner = st.st_uid;
    // The mask 07777 keeps the setuid, setgid and sticky bits beside the permissions: a setuid
    // program reads as 04755, and a plain 0755 no longer equals it.
    return int(st.st_mode & 07777);
}

// What every install lays out below its prefix, with its mode.
std::vector<std::pair<QString, int>> laidOut() {
    // The paths are relative to the prefix, so one list serves the staged install, the install to
    // another prefix and the unpacked package. A newly installed file belongs here, to be checked
    // in all three.
    std::vector<std::pair<QString, int>> files = {
        {"bin/pelorin", 0755},
        {"libexec/pelorin/kestrel", 0755},
        {"libexec/pelorin/pelorin-demo.so", 0644},
        {"share/applications/" + entryName, 0644},
        {"share/metainfo/com.tamsel.pelorin.metainfo.xml", 0644},
        {"share/icons/hicolor/scalable/apps/com.tamsel.pelorin.svg", 0644},
        {"share/icons/hicolor/symbolic/apps/com.tamsel.pelorin-symbolic.svg", 0644},
    };
    // The sizes come from the build as one comma-separated string. Both places of %1 take the same
    // size, so 48 would give the folder 48x48.
    for (const QString& size : QStringLiteral(ICON_SIZES).split(QLatin1Char(',')))
        files.push_back({QStringLiteral("share/icons/hicolor/%1x%1/apps/com.tamsel.pelorin.png").arg(size), 0644});
    return files;
}

// desktop-file-validate's complaints: its errors and warnings (hints are advice).
QStringList entryComplaints(const QString& path) {
    const Result r = run(QStringLiteral("/usr/bin/desktop-file-validate"), {path});
    QStringList bad;
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:"))) bad << line;
    // A failing status counts as a complaint even without a matching line. Otherwise a validator
    // that could not start would give an empty list and pass.
    if (r.status != 0) bad << QStringLiteral("status %1").arg(r.status);
    return bad;
}

TEST(DesktopEntry, ValidatesAndNamesTheProgramAndIconInEveryLanguage) {
    const QString path = source + "/data/" + entryName;
    EXPECT_EQ(entryComplaints(path), QStringList());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting into lines makes the checks below compare whole lines: Exec=pelorin with an
    // argument after it would not match.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const char* line : {"Name=Pelorin", "GenericName=System Monitor", "Exec=pelorin", "Icon=com.tamsel.pelorin",
                             "Categories=System;Monitor;Utility;", "StartupNotify=false", "Type=Application"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // The app's six languages.
    for (const char* key : {"Name", "GenericName", "Comment"})
        for (const char* locale : {"zh_TW", "zh_CN", "ja", "es", "pt"}) {
            // For Name and ja this builds "Name[ja]=". The plain keys without a locale hold the
            // English text, which is the sixth language.
            const QString prefix = QStringLiteral("%1[%2]=").arg(QLatin1String(key), QLatin1String(locale));
            // The brackets have to be escaped, or the expression would read them as a character
            // class. The final dot asks for at least one character after the equals sign, so an
            // empty translation fails, and the count of 1 rules out duplicates.
            EXPECT_EQ(lines.filter(QRegularExpression("^" + QRegularExpression::escape(prefix) + ".")).size(), 1)
                << prefix.toStdString();
        }
}

TEST(Metainfo, Validates) {
    // With --no-net the validator does not look up web addresses, so the result does not depend on
    // a connection.
    const Result r = run(QStringLiteral("/usr/bin/appstreamcli"),
                      {"validate", "--no-net", source + "/data/com.tamsel.pelorin.metainfo.xml"});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
}

TEST(CmakeInstall, LaysOutProgramToolEntryIconsAndMetainfo) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A system install, staged: the setuid tool comes only with root.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of each absolute install path, so /usr/local becomes
    // stage/usr/local in the temporary folder. The install still sees /usr/local as its prefix,
    // while the real one is left alone.
    env.insert("DESTDIR", tmp.path() + "/stage");
    Result r = run(CMAKE_EXE, {"--install", build, "--prefix", "/usr/local"}, env);
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const QString local = tmp.path() + "/stage/usr/local/";
    for (const auto& [file, mode] : laidOut()) EXPECT_EQ(modeOf(local + file), mode) << file.toStdString();
    EXPECT_EQ(entryComplaints(local + "share/applications/" + entryName), QStringList());
    // Byte for byte as built: the app accepts it against the digest it was built with.
    EXPECT_EQ(sha256(local + "libexec/pelorin/kestrel"), QString::fromLatin1(kestrelSha256));
    const QString setuid = local + "libexec/pelorin/com.tamsel.pelorin.kestrel";
    if (::geteuid() == 0) {
        // The owner starts as 1, not 0, because modeOf() leaves it untouched when the file is
        // missing. A missing tool must not appear to belong to root.
        uid_t owner = 1;
        EXPECT_EQ(modeOf(setuid, &owner), 04755);
        EXPECT_EQ(owner, 0u);
        EXPECT_EQ(sha256(setuid), QString::fromLatin1(kestrelSha256));
        // The folder it made: root's, mode 0755.
        struct stat folder;
        // modeOf() accepts regular files only, so the folder needs an lstat() of its own.
        ASSERT_EQ(::lstat(QFile::encodeName(local + "libexec/pelorin").constData(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_uid, 0u);
        EXPECT_EQ(folder.st_mode & 07777, 0755u);
    } else {
        // Without root the install still succeeds and simply leaves the setuid tool out.
        EXPECT_EQ(modeOf(setuid), -1);
    }

    // Any other prefix: the same layout and never the setuid tool.
    const QString prefix = tmp.path() + "/prefix";
    // No DESTDIR is set this time: the prefix itself lies in the temporary folder. The expectation
    // is the same for root and for other users.
    r = run(CMAKE_EXE, {"--install", build, "--prefix", prefix});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    for (const auto& [file, mode] : laidOut()) EXPECT_EQ(modeOf(prefix + "/" + file), mode) << file.toStdString();
    // The slash in /6000 makes find match a file with either the setuid or the setgid bit. Errors
    // are merged into the output, so a find that fails does not pass as an empty result.
    const Result found = run(QStringLiteral("/usr/bin/find"), {prefix, "-perm", "/6000"});
    EXPECT_EQ(found.out.trimmed(), QString());
}

// As root, the setuid tool goes only into a folder of root's that nobody else can
// write: a folder another user owns (or may write) is refused and gets nothing.
TEST(CmakeInstall, RefusesAToolFolderRootDoesNotOwn) {
    // Only root can give a folder to another user, and only a root install tries to place the
    // setuid tool.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    // Each case breaks one condition only: the first has a good mode but the wrong owner, the
    // other two belong to root but let the group or everybody write.
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = {{"another user's", 1000, 0755}, {"writable by its group", 0, 0775}, {"writable by all", 0, 0777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString folder = tmp.path() + "/stage/usr/local/libexec/pelorin";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray path = QFile::encodeName(folder);
        ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0);
        // The mode is set explicitly because mkpath() creates folders with whatever the umask
        // leaves, which could remove the very write bits under test.
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", tmp.path() + "/stage");
        const Result r = run(CMAKE_EXE, {"--install", build, "--prefix", "/usr/local"}, env);
        // The refusal has to fail the whole install, not just print a warning, so that a script
        // calling it notices.
        EXPECT_NE(r.status, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("The setuid tool was not placed"))) << r.out.toStdString();
        // Hidden entries are listed too, so a half-written file under a dotted name would show up.
        // entryList() sorts by name, which fixes the order expected below.
        const QStringList placed = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(placed, (QStringList{"kestrel", "pelorin-demo.so"})) << "only what was placed before: "
                                                                        << placed.join(' ').toStdString();
        // The search covers the whole staging tree, in case the tool landed outside the refused
        // folder.
        EXPECT_EQ(run(QStringLiteral("/usr/bin/find"), {tmp.path(), "-perm", "/6000"}).out.trimmed(), QString());
    }
}

TEST(DebianPackage, UnpacksIntoARootWhosePelorinRunsItsSelfTest) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The -B option sends the packages to the temporary folder, so older ones in the build folder
    // cannot be picked up by the patterns below.
    Result r = run(CPACK_EXE, {"-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", tmp.path() + "/out"});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // The underscore straight after the name keeps pelorin-demo-video_ out of this match, so
    // exactly one file is expected for each pattern.
    const QStringList debs = QDir(tmp.path() + "/out").entryList({"pelorin_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = tmp.path() + "/out/" + debs.front();
    const QStringList demos = QDir(tmp.path() + "/out").entryList({"pelorin-demo-video_*.deb"}, QDir::Files);
    ASSERT_EQ(demos.size(), 1);
    const QString demo = tmp.path() + "/out/" + demos.front();
    const QString demoModule = QStringLiteral("libexec/pelorin/pelorin-demo.so");

    // Dependencies computed from the programs' libraries, and the ones they cannot
    // name; the demo encoder's FFmpeg libraries only in its own package.
    r = run(QStringLiteral("/usr/bin/dpkg-deb"), {"-f", deb, "Depends"});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    for (const char* dep : {"libqt6widgets6", "libqt6dbus6", "libtbb12", "libssl3", "qt6-qpa-plugins",
                            "fonts-material-design-icons-iconfont", "fonts-noto-cjk"})
        EXPECT_TRUE(r.out.contains(QLatin1String(dep))) << dep << " in " << r.out.toStdString();
    for (const char* absent : {"libavcodec", "libavformat", "libswscale", "fonts-wqy-microhei"})
        EXPECT_FALSE(r.out.contains(QLatin1String(absent))) << absent << " in " << r.out.toStdString();
    EXPECT_EQ(run(QStringLiteral("/usr/bin/dpkg-deb"), {"-f", deb, "Suggests"}).out.trimmed(), "pelorin-demo-video");
    // The text "pelorin (= " shows that the demo package asks for one exact version of the main
    // package, so the module and the program are upgraded together.
    r = run(QStringLiteral("/usr/bin/dpkg-deb"), {"-f", demo, "Depends"});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    for (const char* dep : {"libavcodec", "libavformat", "pelorin (= "})
        EXPECT_TRUE(r.out.contains(QLatin1String(dep))) << dep << " in " << r.out.toStdString();

    const QString root = tmp.path() + "/root";
    // The -x option only unpacks files: no maintainer script runs, and the system's package
    // database is not touched.
    r = run(QStringLiteral("/usr/bin/dpkg-deb"), {"-x", deb, root});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    // The package holds the same layout as an install, under /usr, except for the demo module. For
    // that one file the expected value is -1, meaning it must be absent.
    for (const auto& [file, mode] : laidOut())
        EXPECT_EQ(modeOf(root + "/usr/" + file), file == demoModule ? -1 : mode) << file.toStdString();
    EXPECT_EQ(sha256(root + "/usr/libexec/pelorin/kestrel"), QString::fromLatin1(kestrelSha256));
    // No setuid file and nothing outside /usr: the app installs the tool itself when asked.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/find"), {root, "-perm", "/6000"}).out.trimmed(), QString());
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"usr"});
    EXPECT_FALSE(QFileInfo::exists(root + "/usr/local"));
    // The demo package holds the encoder alone.
    const QString demoRoot = tmp.path() + "/demo-root";
    ASSERT_EQ(run(QStringLiteral("/usr/bin/dpkg-deb"), {"-x", demo, demoRoot}).status, 0);
    EXPECT_EQ(modeOf(demoRoot + "/usr/" + demoModule), 0644);
    // The output has to equal a single path, so any second file in the demo package fails the
    // comparison.
    EXPECT_EQ(run(QStringLiteral("/usr/bin/find"), {demoRoot, "-type", "f"}).out.trimmed(), demoRoot + "/usr/" + demoModule);

    // Its removal takes away the tool the app placed; an upgrade keeps it.
    r = run(QStringLiteral("/usr/bin/dpkg-deb"), {"-e", deb, tmp.path() + "/control"});
    ASSERT_EQ(r.status, 0) << r.out.toStdString();
    const QString prerm = tmp.path() + "/control/prerm";
    EXPECT_EQ(modeOf(prerm), 0755);
    // Removing the demo package alone leaves the tool where it is.
    ASSERT_EQ(run(QStringLiteral("/usr/bin/dpkg-deb"), {"-e", demo, tmp.path() + "/demo-control"}).status, 0);
    EXPECT_EQ(modeOf(tmp.path() + "/demo-control/prerm"), -1);
    const QString placed = tmp.path() + "/placed";
    const QString toolDir = placed + "/usr/local/libexec/pelorin";
    // This puts an empty file under the setuid tool's name. It creates the folder as well, because
    // a removal takes that away and the last case needs it again.
    const auto place = [&] {
        QDir().mkpath(toolDir);
        QFile f(toolDir + "/com.tamsel.pelorin.kestrel");
        return f.open(QIODevice::WriteOnly);
    };
    QProcessEnvironment dpkg = QProcessEnvironment::systemEnvironment();
    // DPKG_ROOT is how dpkg tells a maintainer script to work on another root. Here it keeps the
    // deletions inside the temporary folder and away from the real /usr/local.
    dpkg.insert("DPKG_ROOT", placed);
    ASSERT_TRUE(place());
    // dpkg calls the script with "upgrade" and the new version, or with "remove", and the script
    // has to tell them apart by its first argument.
    EXPECT_EQ(run(QStringLiteral("/bin/sh"), {prerm, "upgrade", "2.0"}, dpkg).status, 0);
    EXPECT_TRUE(QFileInfo::exists(toolDir + "/com.tamsel.pelorin.kestrel"));
    EXPECT_EQ(run(QStringLiteral("/bin/sh"), {prerm, "remove"}, dpkg).status, 0);
    // Removal takes the tool and its emptied folder, but stops there: the shared libexec folder
    // above it stays.
    EXPECT_FALSE(QFileInfo::exists(toolDir));
    EXPECT_TRUE(QFileInfo::exists(placed + "/usr/local/libexec"));
    // A folder with something else in it stays, without the tool.
    ASSERT_TRUE(place());
    QFile other(toolDir + "/notes");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(run(QStringLiteral("/bin/sh"), {prerm, "remove"}, dpkg).status, 0);
    // Listing exactly "notes" shows both halves at once: the tool is gone and the foreign file is
    // kept.
    EXPECT_EQ(QDir(toolDir).entryList(QDir::Files), QStringList{"notes"});

    // The installed program, with a home and temporary folder of its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each variable gets a separate folder, for example home/HOME, so the self-test neither reads
    // nor changes the settings of whoever runs the tests.
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = tmp.path() + "/home/" + name;
        ASSERT_TRUE(QDir().mkpath(dir));
        env.insert(name, dir);
    }
    r = run(root + "/usr/bin/pelorin", {"--selftest"}, env);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QString::fromUtf8("== Pelorin 自我檢測"))) << r.out.toStdString();

    // Its autostart entry starts that very program and validates.
    const std::string autostart = (tmp.path() + "/autostart/" + entryName).toStdString();
    const LoginItem item(autostart, (root + "/usr/bin/pelorin").toStdString());
    // registerItem() returns an error when there is one, so nullopt means the entry was written.
    // The status check after it depends on that and has to come second.
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_EQ(entryComplaints(QString::fromStdString(autostart)), QStringList());
}

}  // namespace
