/*
 * Defines the hooks' instance; both entries start null.
 */
#include "model/model_hooks.h"

MODEL_HOOKS model_hooks;
