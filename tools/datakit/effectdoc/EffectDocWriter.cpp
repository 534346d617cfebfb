/*
 * Turns techniques into nested arrays of passes and stages, adds the optional instancing records
 * under one fixed name, and leaves the byte order to the final Write.
 */
#include "tools/datakit/effectdoc/EffectDocWriter.h"

#include "tools/datakit/tpo/TpoWriter.h"

namespace datakit {

std::vector<uint8_t> WriteEffectDoc(const EffectDocSpec& spec, Endian endian) {
    TpoWriter writer;
    for (const EffectTechniqueSpec& technique : spec.techniques) {
        std::vector<TpoNode> passes;
        for (const EffectPassSpec& pass : technique.passes) {
            std::vector<TpoNode> stages;
            // A missing shader still takes a place, so that the position in the array remains the
            // stage number.
            for (const auto& blob : pass.stages) stages.push_back(blob.empty() ? TpoNode::Int(0) : TpoNode::Data(blob));
            passes.push_back(TpoNode::Array(std::move(stages)));
        }
        writer.Add(technique.name, TpoNode::Array(std::move(passes)));
    }
    // Record values carry no names, so their order is what identifies them.
    if (!spec.instancing.empty()) {
        std::vector<TpoNode> infos;
        for (const InstancingInfoSpec& info : spec.instancing)
            infos.push_back(TpoNode::Array({TpoNode::String(info.type), TpoNode::Int(info.first),
                                            TpoNode::Int(info.second), TpoNode::String(info.name),
                                            TpoNode::String(info.secondName)}));
        writer.Add(u"XGL_FXGEN_INSTANCING_INFO_ARRAY", TpoNode::Array(std::move(infos)));
    }
    return writer.Write(endian);
}

}  // namespace datakit
