#pragma once
// Kit-made mission-map data with one route ("route" unless named) of numbered points
// ("p0", "p1", ...), each with its links and, when given, an embedded
// way-point width; held for the test's lifetime by its own manager or by the
// one given (the running mission's, whose route indices the sync records
// name).
#include <cstring>
#include <string>
#include <vector>

#include "script/mission/RmpaManager.h"
#include "tools/datakit/rmpa/RmpaWriter.h"
#include "tools/datakit/tpo/TpoWriter.h"

namespace routedata {

struct PointSpec {
    float x, y, z;
    std::vector<int32_t> links;
    float width = -1.0f;  // an embedded "rmpa_float_WayPointWidth" when not negative
};

// Kit-made mission-map data with one route, held by its own manager.
class RouteData {
public:
    explicit RouteData(const std::vector<PointSpec>& points, rmpaManager* into = nullptr,
                       const std::u16string& name = u"route")
        : m_name(name), m_into(into ? into : &m_manager) {
        datakit::RmpaSpec spec;
        datakit::RmpaRouteSpec route;
        route.name = name;
        for (size_t i = 0; i < points.size(); ++i) {
            datakit::RmpaRoutePointSpec point;
            point.name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            point.position = {points[i].x, points[i].y, points[i].z, 1.0f};
            point.links = points[i].links;
            if (points[i].width >= 0.0f) {
                datakit::TpoWriter parameters;
                parameters.Add(u"rmpa_float_WayPointWidth", datakit::TpoNode::Float(points[i].width));
                point.parameters = parameters;
            }
            route.points.push_back(point);
        }
        spec.routeGroups.push_back({u"group", {route}, {}});
        const std::vector<uint8_t> bytes = datakit::WriteRmpa(spec, datakit::Endian::Big);
        m_words.assign(bytes.size() / 8 + 2, 0);
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
        m_entry = m_into->Add(m_words.data(), bytes.size());
    }
    ~RouteData() {
        if (m_entry) m_into->Remove(m_entry);
    }
    RouteData(const RouteData&) = delete;
    RouteData& operator=(const RouteData&) = delete;
    rmpa::Route Route() const { return m_into->FindRoute(m_name); }
    int32_t Index() const { return m_into->RouteIndexOf(Route()); }

private:
    std::u16string m_name;
    std::vector<uint64_t> m_words;
    rmpaManager m_manager;
    rmpaManager* m_into;
    rmpaManager::Handle m_entry;
};

}  // namespace routedata
