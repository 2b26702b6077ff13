#pragma once
// The settings store: every user setting as a Qt property with a change signal,
// read from the user defaults at creation and written back at once when set.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "core/panel_item.h"
#include "platform/desktop/login_item.h"

class Defaults;

class Prefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(double interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool showCPU READ showCPU WRITE setShowCPU NOTIFY showCPUChanged)
    Q_PROPERTY(bool showGPU READ showGPU WRITE setShowGPU NOTIFY showGPUChanged)
    Q_PROPERTY(bool showTemp READ showTemp WRITE setShowTemp NOTIFY showTempChanged)
    Q_PROPERTY(bool showRAM READ showRAM WRITE setShowRAM NOTIFY showRAMChanged)
    Q_PROPERTY(bool showDisk READ showDisk WRITE setShowDisk NOTIFY showDiskChanged)
    Q_PROPERTY(bool showBattery READ showBattery WRITE setShowBattery NOTIFY showBatteryChanged)
    Q_PROPERTY(bool rememberFan READ rememberFan WRITE setRememberFan NOTIFY rememberFanChanged)
    Q_PROPERTY(bool alertsOn READ alertsOn WRITE setAlertsOn NOTIFY alertsOnChanged)
    Q_PROPERTY(bool autoFanOnRender READ autoFanOnRender WRITE setAutoFanOnRender NOTIFY autoFanOnRenderChanged)
    Q_PROPERTY(bool showNet READ showNet WRITE setShowNet NOTIFY showNetChanged)
    Q_PROPERTY(bool autoOpenBackup READ autoOpenBackup WRITE setAutoOpenBackup NOTIFY autoOpenBackupChanged)
    Q_PROPERTY(bool hotkeyOn READ hotkeyOn WRITE setHotkeyOn NOTIFY hotkeyOnChanged)
    Q_PROPERTY(bool exportDoneAlert READ exportDoneAlert WRITE setExportDoneAlert NOTIFY exportDoneAlertChanged)
    Q_PROPERTY(bool compactMenuBar READ compactMenuBar WRITE setCompactMenuBar NOTIFY compactMenuBarChanged)
    Q_PROPERTY(bool autoAwake READ autoAwake WRITE setAutoAwake NOTIFY autoAwakeChanged)
    Q_PROPERTY(int language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(QList<PanelItem> panelOrder READ panelOrder WRITE setPanelOrder NOTIFY panelOrderChanged)
    Q_PROPERTY(QSet<QString> panelHidden READ panelHidden WRITE setPanelHidden NOTIFY panelHiddenChanged)
    Q_PROPERTY(QSet<QString> expandedDisks READ expandedDisks WRITE setExpandedDisks NOTIFY expandedDisksChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString loginNote READ loginNote WRITE setLoginNote NOTIFY loginNoteChanged)

public:
    // Reads every setting from `d` (which must outlive this object) and the
    // login item's status; sets the text lookup's language.
    explicit Prefs(Defaults& d, LoginItem loginItem = LoginItem::mainApp(), QObject* parent = nullptr);

    static constexpr double defaultInterval = 1.0;
    static constexpr int defaultAppearance = 2;
    // The range of a stored interval: from the fastest the settings offer to a
    // minute; anything else counts as missing.
    static constexpr double minimumInterval = 0.5;
    static constexpr double maximumInterval = 60.0;

    Defaults& defaults() const { return d_; }

    double interval() const { return interval_; }
    bool showCPU() const { return showCPU_; }
    bool showGPU() const { return showGPU_; }
    bool showTemp() const { return showTemp_; }
    bool showRAM() const { return showRAM_; }
    bool showDisk() const { return showDisk_; }
    bool showBattery() const { return showBattery_; }
    bool rememberFan() const { return rememberFan_; }
    bool alertsOn() const { return alertsOn_; }
    bool autoFanOnRender() const { return autoFanOnRender_; }
    bool showNet() const { return showNet_; }
    bool autoOpenBackup() const { return autoOpenBackup_; }
    bool hotkeyOn() const { return hotkeyOn_; }
    bool exportDoneAlert() const { return exportDoneAlert_; }
    bool compactMenuBar() const { return compactMenuBar_; }
    bool autoAwake() const { return autoAwake_; }
    int language() const { return language_; }
    int appearance() const { return appearance_; }
    QList<PanelItem> panelOrder() const { return panelOrder_; }
    QSet<QString> panelHidden() const { return panelHidden_; }
    QSet<QString> expandedDisks() const { return expandedDisks_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    QString loginNote() const { return loginNote_; }

    // A value outside minimumInterval...maximumInterval is ignored (it would spin
    // or stop the sampler).
    void setInterval(double seconds);
    void setShowCPU(bool v) { setFlag(showCPU_, "showCPU", v, &Prefs::showCPUChanged); }
    void setShowGPU(bool v) { setFlag(showGPU_, "showGPU", v, &Prefs::showGPUChanged); }
    void setShowTemp(bool v) { setFlag(showTemp_, "showTemp", v, &Prefs::showTempChanged); }
    void setShowRAM(bool v) { setFlag(showRAM_, "showRAM", v, &Prefs::showRAMChanged); }
    void setShowDisk(bool v) { setFlag(showDisk_, "showDisk", v, &Prefs::showDiskChanged); }
    void setShowBattery(bool v) { setFlag(showBattery_, "showBattery", v, &Prefs::showBatteryChanged); }
    void setRememberFan(bool v) { setFlag(rememberFan_, "rememberFan", v, &Prefs::rememberFanChanged); }
    void setAlertsOn(bool v) { setFlag(alertsOn_, "alertsOn", v, &Prefs::alertsOnChanged); }
    void setAutoFanOnRender(bool v) { setFlag(autoFanOnRender_, "autoFanOnRender", v, &Prefs::autoFanOnRenderChanged); }
    void setShowNet(bool v) { setFlag(showNet_, "showNet", v, &Prefs::showNetChanged); }
    void setAutoOpenBackup(bool v) { setFlag(autoOpenBackup_, "autoOpenBackup", v, &Prefs::autoOpenBackupChanged); }
    void setHotkeyOn(bool v) { setFlag(hotkeyOn_, "hotkeyOn", v, &Prefs::hotkeyOnChanged); }
    void setExportDoneAlert(bool v) { setFlag(exportDoneAlert_, "exportDoneAlert", v, &Prefs::exportDoneAlertChanged); }
    void setCompactMenuBar(bool v) { setFlag(compactMenuBar_, "compactMenuBar", v, &Prefs::compactMenuBarChanged); }
    void setAutoAwake(bool v) { setFlag(autoAwake_, "autoAwake", v, &Prefs::autoAwakeChanged); }
    // A language that is not one of the six, or an appearance outside 0...2, is ignored.
    void setLanguage(int language);
    void setAppearance(int appearance);
    void setPanelOrder(const QList<PanelItem>& order);
    void setPanelHidden(const QSet<QString>& hidden);
    void setExpandedDisks(const QSet<QString>& ids);
    void setLoginNote(const QString& note);

    // Registers (on) or removes (off) the login item, then refreshes its status.
    void setLaunchAtLogin(bool on);
    void refreshLoginStatus();
    // At start-up: a login entry left by a copy elsewhere (a build folder, an
    // older install) is made to start this one; then the status is read again.
    void followLoginItem();
    // Applies `appearance` to the application (when one exists).
    void applyAppearance() const;
    // Hiding keeps the order; showing also moves the item to the end.
    void setVisible(PanelItem item, bool visible);
    bool isVisible(PanelItem item) const { return !panelHidden_.contains(PanelItems::rawValue(item)); }

    void savePanelOrder();
    void savePanelHidden();
    void saveExpandedDisks();

signals:
    // Any property changed (after its own signal).
    void changed();
    void intervalChanged(double);
    void showCPUChanged(bool);
    void showGPUChanged(bool);
    void showTempChanged(bool);
    void showRAMChanged(bool);
    void showDiskChanged(bool);
    void showBatteryChanged(bool);
    void rememberFanChanged(bool);
    void alertsOnChanged(bool);
    void autoFanOnRenderChanged(bool);
    void showNetChanged(bool);
    void autoOpenBackupChanged(bool);
    void hotkeyOnChanged(bool);
    void exportDoneAlertChanged(bool);
    void compactMenuBarChanged(bool);
    void autoAwakeChanged(bool);
    void languageChanged(int);
    void appearanceChanged(int);
    void panelOrderChanged();
    void panelHiddenChanged();
    void expandedDisksChanged();
    void launchAtLoginChanged(bool);
    void loginNoteChanged(const QString&);

private:
    // A stored boolean: key, field and registered default.
    struct Flag {
        const char* key;
        bool Prefs::*field;
        bool fallback;
    };
    static const Flag flags[15];

    void setFlag(bool& field, const char* key, bool value, void (Prefs::*signal)(bool));
    void saveStringSet(const QSet<QString>& set, const char* key);
    void setLaunchAtLoginState(bool on);

    Defaults& d_;
    LoginItem loginItem_;
    double interval_ = defaultInterval;
    bool showCPU_ = false;
    bool showGPU_ = false;
    bool showTemp_ = false;
    bool showRAM_ = false;
    bool showDisk_ = true;
    bool showBattery_ = false;
    bool rememberFan_ = true;
    bool alertsOn_ = true;
    bool autoFanOnRender_ = true;
    bool showNet_ = false;
    bool autoOpenBackup_ = true;
    bool hotkeyOn_ = true;
    bool exportDoneAlert_ = true;
    bool compactMenuBar_ = false;
    bool autoAwake_ = true;

    int language_ = 0;
    int appearance_ = defaultAppearance;
    QList<PanelItem> panelOrder_;
    QSet<QString> panelHidden_;
    QSet<QString> expandedDisks_;
    bool launchAtLogin_ = false;
    QString loginNote_;
};
