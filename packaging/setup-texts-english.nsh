; The setup's own texts in English, used as $(NAME). $R0 is a folder and
; $R2 a file below it where the texts name them.
LangString InvalidLine ${LANG_ENGLISH} "The setup takes /S (or /s), /ALLOWDOWNGRADE and /D=FOLDER last, and nothing else."
LangString AnotherSetup ${LANG_ENGLISH} "Another ${PRODUCT} setup is running: let it finish, then run this one again."
LangString FileInUse ${LANG_ENGLISH} "$R0\$R2 is in use: close ${PRODUCT} and run the setup again. Nothing was changed."
LangString NotSetAside ${LANG_ENGLISH} "$R0\$R2 could not be replaced. Nothing was changed."
LangString PutBack ${LANG_ENGLISH} "The setup failed: the files it replaced were put back."
