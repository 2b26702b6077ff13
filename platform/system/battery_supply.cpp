#include "platform/system/battery_supply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/system/sysroot.h"

namespace {

const std::string root = "/sys/class/power_supply/";

class Supply {
public:
    explicit Supply(std::string name) : name_(std::move(name)) {}
    std::optional<std::string> text(const char* attr) const { return SysRoot::readLine(root + name_ + "/" + attr); }
    std::optional<double> number(const char* attr) const {
        auto v = SysRoot::readInt(root + name_ + "/" + attr);
        return v ? std::optional<double>(double(*v)) : std::nullopt;
    }
    std::optional<double> positive(const char* attr) const {
        auto v = number(attr);
        return v && *v > 0 ? v : std::nullopt;
    }
    bool isSystemWide() const { return text("scope").value_or("") != "Device"; }

private:
    std::string name_;
};

// Capacities in mAh. Batteries count either charge (µAh) or energy (µWh); energy
// is turned into charge at the design voltage (the present one when the battery
// names none), so that capacities and their ratios keep one unit.
class Capacities {
public:
    explicit Capacities(const Supply& s) : s_(s) {
        charge_ = s.number("charge_full").has_value();
        if (!charge_) volts_ = s.positive("voltage_min_design");
        if (!charge_ && !volts_) volts_ = s.positive("voltage_now");
    }
    std::optional<double> mAh(const char* chargeAttr, const char* energyAttr) const {
        if (charge_) {
            auto c = s_.number(chargeAttr);
            return c ? std::optional<double>(*c / 1000) : std::nullopt;
        }
        auto e = s_.number(energyAttr);
        if (!e || !volts_) return std::nullopt;
        return *e / *volts_ * 1000;  // µWh / µV = Ah
    }
    std::optional<double> now() const { return mAh("charge_now", "energy_now"); }
    std::optional<double> full() const { return mAh("charge_full", "energy_full"); }
    std::optional<double> design() const { return mAh("charge_full_design", "energy_full_design"); }
    // Minutes until empty (or full) at the present draw, counted in the
    // battery's own unit so that no voltage conversion enters.
    std::optional<double> minutesAtPresentDraw(bool toFull) const {
        auto now = s_.number(charge_ ? "charge_now" : "energy_now");
        auto full = s_.number(charge_ ? "charge_full" : "energy_full");
        auto rate = charge_ ? microamps() : microwatts();
        if (!now || (toFull && !full) || !rate || !(*rate > 0)) return std::nullopt;
        const double toGo = toFull ? *full - *now : *now;
        return std::round(std::max(toGo, 0.0) / *rate * 60);
    }

    // Present draw in µA: the current, or the power at the present voltage
    // (µW / µV = A). Unsigned: some gauges sign it, most do not.
    std::optional<double> microamps() const {
        if (auto a = s_.number("current_now")) return std::fabs(*a);
        auto w = s_.number("power_now");
        auto v = s_.positive("voltage_now");
        if (!w || !v) return std::nullopt;
        return std::fabs(*w) / *v * 1e6;
    }

private:
    std::optional<double> microwatts() const {
        if (auto w = s_.number("power_now")) return std::fabs(*w);
        auto a = s_.number("current_now");
        auto v = s_.positive("voltage_now");
        if (!a || !v) return std::nullopt;
        return std::fabs(*a) * *v / 1e6;
    }

    const Supply& s_;
    bool charge_ = false;
    std::optional<double> volts_;
};

// The value selected in a list attribute such as usb_type ("C PD [PD_PPS]").
std::string selected(const std::string& list) {
    auto open = list.find('[');
    auto close = list.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return list;
    return list.substr(open + 1, close - open - 1);
}

bool isPowerDelivery(const Supply& s) {
    const std::string type = s.text("type").value_or("");
    if (type.rfind("USB_PD", 0) == 0) return true;
    return type == "USB" && selected(s.text("usb_type").value_or("")).rfind("PD", 0) == 0;
}

struct LineSupplies {
    bool any = false;     // the machine lists a mains or USB supply at all
    bool online = false;  // one of them feeds the machine now
    std::optional<double> adapterWatts;
};

LineSupplies lineSupplies() {
    LineSupplies out;
    for (const auto& name : SysRoot::listDir(root)) {
        Supply s(name);
        if (s.text("type").value_or("") == "Battery" || !s.isSystemWide()) continue;
        out.any = true;
        if (s.number("online").value_or(0) != 1) continue;
        out.online = true;
        if (out.adapterWatts || !isPowerDelivery(s)) continue;
        auto volts = s.positive("voltage_max");
        if (!volts) volts = s.positive("voltage_now");
        auto amps = s.positive("current_max");
        if (volts && amps) out.adapterWatts = std::round(*volts * *amps / 1e12);  // µV × µA = pW
    }
    return out;
}

// Minutes from the supply's own estimate in seconds, else at the present draw.
std::optional<double> minutes(const Supply& s, const Capacities& cap, bool toFull) {
    const char* avg = toFull ? "time_to_full_avg" : "time_to_empty_avg";
    const char* now = toFull ? "time_to_full_now" : "time_to_empty_now";
    if (auto sec = s.number(avg)) return std::round(*sec / 60);
    if (auto sec = s.number(now)) return std::round(*sec / 60);
    return cap.minutesAtPresentDraw(toFull);
}

}  // namespace

std::optional<std::string> batterySupply() {
    for (const auto& name : SysRoot::listDir(root)) {
        Supply s(name);
        if (s.text("type").value_or("") == "Battery" && s.isSystemWide()) return name;
    }
    return std::nullopt;
}

QVariantMap batteryProperties(const std::string& supplyName) {
    QVariantMap p;
    Supply s(supplyName);
    if (!s.text("type") || s.number("present").value_or(1) == 0) return p;

    const std::string status = s.text("status").value_or("Unknown");
    const bool charging = status == "Charging";
    const bool discharging = status == "Discharging";
    const LineSupplies line = lineSupplies();
    p["IsCharging"] = charging;
    p["FullyCharged"] = status == "Full";
    // Without any mains or USB supply listed, the battery's own status tells.
    p["ExternalConnected"] = line.any ? line.online : (charging || status == "Full" || status == "Not charging");
    if (line.adapterWatts) p["AdapterDetails"] = QVariantMap{{"Watts", *line.adapterWatts}};

    const Capacities cap(s);
    const auto now = cap.now();
    const auto full = cap.full();
    if (now) p["CurrentCapacity"] = *now;
    if (full) {
        p["MaxCapacity"] = *full;
        p["NominalChargeCapacity"] = *full;
    }
    if (auto design = cap.design()) p["DesignCapacity"] = *design;

    // These batteries report current and power unsigned (or with a sign of
    // their own); the direction comes from the status.
    const double sign = discharging ? -1 : 1;
    if (auto draw = cap.microamps()) p["InstantAmperage"] = sign * *draw / 1000;
    if (auto avg = s.number("current_avg")) p["Amperage"] = sign * std::fabs(*avg) / 1000;
    if (auto v = s.number("voltage_now")) p["Voltage"] = *v / 1000;

    if (discharging || charging)
        if (auto m = minutes(s, cap, charging)) p[charging ? "AvgTimeToFull" : "AvgTimeToEmpty"] = *m;

    if (auto t = s.number("temp")) p["Temperature"] = *t * 10;  // tenths to hundredths of a degree
    if (auto c = s.number("cycle_count"); c && *c >= 0) p["CycleCount"] = *c;
    return p;
}

std::optional<QByteArray> powerReport() {
    auto name = batterySupply();
    if (!name) return std::nullopt;
    Supply s(*name);
    QJsonObject info;
    if (s.number("present").value_or(1) != 0) {
        const Capacities cap(s);
        auto full = cap.full();
        auto design = cap.design();
        if (full && design && *design > 0)
            info["maximum_capacity"] = QString::number(std::round(*full / *design * 100), 'f', 0) + u'%';
        if (auto health = s.text("health"); health && !health->empty() && *health != "Unknown")
            info["battery_health"] = QString::fromUtf8(health->data(), qsizetype(health->size()));
    }
    QJsonObject battery{{"name", QString::fromUtf8(name->data(), qsizetype(name->size()))}, {"health_info", info}};
    return QJsonDocument(QJsonObject{{"power", QJsonArray{battery}}}).toJson(QJsonDocument::Compact);
}
