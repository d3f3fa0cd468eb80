#include "DravelShapes/ZDApplicationServices.h"

ZDApplicationServices& ZDApplicationServices::shared() {
    static ZDApplicationServices services;
    return services;
}
