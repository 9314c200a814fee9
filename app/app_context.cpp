/*
 * Defines the run's shared globals; their order here is their construction order.
 */
#include "app/app_context.h"

AppContext appContext;
char* sceneFilePath = nullptr;
Terrain terrain;
