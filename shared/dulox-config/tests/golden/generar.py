#!/usr/bin/env python3
"""Writes the expected configuration files of the save tests.

Each value below is what saving the matching scenario of guardar_test.cpp must
leave in a file, worked out by hand from the scenario; Python's own JSON writer
turns it into the bytes the C++ writer must match. Run it from any directory.
"""
import json
import pathlib

AQUI = pathlib.Path(__file__).resolve().parent

ESPERADOS = {
    # Saving the defaults to the user layer.
    "defaults_config.json": {},
    # The rich user-layer scenario: everything that differs from the defaults,
    # without the principal's key, which goes to the credentials file.
    "rico_config.json": {
        "theme_variant": "velka ñandú",
        "lang": "qu-PE",
        "lurvi_opacidad": 255,
        "wallpaper_interval_hours": 4294967295,
        "wallpaper_anim_path": "C:\\fondos\\\"animado\"\n\t\u0001\u001f\u007f",
        "modules": {"bresca": False, "zeta": True, "Ébano": False},
        "ai": {
            "llm": {"backend": "local", "model": "m\u2028x"},
            "principal_nombre": "Jefe 🚀",
            "ias": [
                {"nombre": "IA", "backend": "remoto", "model": "", "api_key": "clave-de-lista",
                 "endpoint": "https://x/y?a=1&b=2", "alcance": ""},
            ],
            "por_rol": {"escritor": "IA"},
            "semantic": {"dim": 768},
            "voz": {"llamado": "oye"},
        },
        "cuota": {"historias": 18446744073709551615},
        "entrada": {"rueda_raton": "natural"},
        "agente": {
            "observe": False,
            "root": True,
            "autoridades": ["a", "b"],
            "escritorios": [0, 18446744073709551615],
        },
    },
    "rico_credenciales.json": {"ai": {"llm": {"api_key": "sk-ñ\"\\"}}},
    # The context layer over a user layer and credentials: only what differs
    # from all three, the principal's key in plain.
    "contexto_context.json": {
        "accent": "verde",
        "ai": {"llm": {"api_key": "otra"}},
        "agente": {"autoridades": []},
        "modules": {"pelvo": False},
    },
}


def main() -> None:
    for nombre, valor in ESPERADOS.items():
        texto = json.dumps(valor, indent=2, sort_keys=True, ensure_ascii=False)
        (AQUI / nombre).write_bytes(texto.encode("utf-8"))


if __name__ == "__main__":
    main()
