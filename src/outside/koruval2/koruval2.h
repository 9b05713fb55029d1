// The KoruVal2 class library and its program-wide instances, created on first use.
#pragma once

#include "outside/koruval2/campo_binario.h"
#include "outside/koruval2/controles.h"
#include "outside/koruval2/dialogo_archivo.h"
#include "outside/koruval2/entorno.h"
#include "outside/koruval2/funciones.h"
#include "outside/koruval2/ini.h"

KoruVal2::Funciones &gFunciones();
KoruVal2::Entorno &gEntorno();
KoruVal2::Ini &gIni();
KoruVal2::Controles &gControles();
