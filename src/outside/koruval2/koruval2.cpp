/*
 * Each accessor returns one function-local static instance, built on the first call and shared by
 * every later caller.
 */
#include "outside/koruval2/koruval2.h"

KoruVal2::Funciones &gFunciones()
{
    static KoruVal2::Funciones instancia;
    return instancia;
}

KoruVal2::Entorno &gEntorno()
{
    static KoruVal2::Entorno instancia;
    return instancia;
}

KoruVal2::Ini &gIni()
{
    static KoruVal2::Ini instancia;
    return instancia;
}

KoruVal2::Controles &gControles()
{
    static KoruVal2::Controles instancia;
    return instancia;
}
