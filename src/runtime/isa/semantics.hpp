// Every instruction's semantics, for the interpreter and the translated pages.
#pragma once

#include "runtime/isa/branch.hpp"
#include "runtime/isa/float.hpp"
#include "runtime/isa/integer.hpp"
#include "runtime/isa/load_store.hpp"
#include "runtime/isa/paired.hpp"
#include "runtime/isa/system.hpp"
