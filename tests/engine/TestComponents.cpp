/*
 * Registers both test components under the type names used for lookup.
 */
#include "EngineTestSupport.h"

#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(EngineTest::Recorder, "EngineTest.Recorder")
HUSHLING_REGISTER_COMPONENT(EngineTest::Holder, "EngineTest.Holder")
