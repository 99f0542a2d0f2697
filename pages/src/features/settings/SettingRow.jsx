export function SettingRow({ title, help, children }) {
  return (
    <div className="setting-row">
      <div className="setting-row__text">
        <strong className="setting-row__title">{title}</strong>
        <span className="setting-row__help">{help}</span>
      </div>
      <div className="setting-row__control">{children}</div>
    </div>
  );
}

export function SettingBlock({ title, help, children }) {
  return (
    <div className="setting-block">
      <div>
        <strong className="setting-block__title">{title}</strong>
        <p className="setting-block__help">{help}</p>
      </div>
      {children}
    </div>
  );
}
