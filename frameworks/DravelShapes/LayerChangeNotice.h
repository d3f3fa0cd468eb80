#pragma once
// The layer-change notice with its visibility flag, for the model's own
// layer setters (ZDModel::postLayerChange posts it with the flag off).

class ZDLayer;
class ZDModel;

void postLayerChangeNotice(ZDModel& model, ZDLayer* layer, bool visibilityChanged);
