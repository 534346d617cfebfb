#pragma once
// Kit-made mission-map data with one route "route" of numbered points
// ("p0", "p1", ...), each with its links and, when given, an embedded
// way-point width; held by its own manager for the test's lifetime.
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
    explicit RouteData(const std::vector<PointSpec>& points) {
        datakit::RmpaSpec spec;
        datakit::RmpaRouteSpec route;
        route.name = u"route";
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
        m_entry = m_manager.Add(m_words.data(), bytes.size());
    }
    rmpa::Route Route() const { return m_manager.FindRoute(u"route"); }

private:
    std::vector<uint64_t> m_words;
    rmpaManager m_manager;
    rmpaManager::Handle m_entry;
};

}  // namespace routedata
